// A user at the diskette drive A:, for backups and restores that span diskettes. Asked for
// another disk while a backup writes, they put in a fresh empty one; asked for a disk of an
// archive (the first, the last, the 2nd, or the one a missing archive is on), they put that one
// back. Every disk prompt they act on is answered explicitly, as a user at the machine would;
// give them no other prepared answers, which would come first.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/ScriptedUi.h"
#include "platform/hosted/Machine.h"

namespace brx::test {

class DisketteUser : public core::ScriptedUi {
  public:
    // Fresh disks are made under `mediaRoot`; `disks` starts with the one in the drive.
    DisketteUser(std::string mediaRoot, std::string firstDisk);

    core::Answer ShowMessage(const core::Message& message) override;

    // The machine whose drive A: the user handles; null: they do nothing.
    platform::hosted::HostedPlatform* machine = nullptr;
    // Host directories of the disks, in the order they were first put in.
    std::vector<std::string> disks;
    // Puts the disk into A:.
    void Insert(const std::string& disk);
    // The disks that hold a file of this name (case-blind), in disk order.
    std::vector<std::string> DisksHolding(const std::string& name) const;

  private:
    // The disk a prompt asks for; empty when the prompt is not about disks.
    std::string DiskFor(const core::Message& message);

    std::string m_mediaRoot;
    std::map<std::string, int> m_asked;  // how often each prompt text was shown
};

}  // namespace brx::test
