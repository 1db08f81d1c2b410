# The round trips also back up through the real executables, as a scheduled task runs them.
if(TARGET test_restore)
  add_dependencies(test_restore brellix2k brellixnt)
  target_compile_definitions(test_restore PRIVATE BRX_APP_DIR="${PROJECT_BINARY_DIR}/src/app")
endif()
