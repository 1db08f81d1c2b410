/*
 * Entry point that runs the shared program as the Windows NT edition.
 */
#include "app/brellix/Main.h"

int main(int argc, char** argv) {
    return brx::app::Main(brx::editions::Edition::WinNT(), argc, argv);
}
