#pragma once
// Following the links of a chosen file name in the program itself, so that a
// replaced file stays behind its link, under the rule the kernel applies to
// links in shared folders (its "protected_symlinks"): in a sticky folder that
// everyone may write to, such as /tmp, a link is followed only when it
// belongs to the user or to the folder's owner. A link planted there by
// someone else could otherwise make the save write over any file of the user.

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "util/result.hpp"

namespace platform::linux_impl {

inline constexpr std::string_view kForeignLinkText =
    "the chosen file is a symbolic link that another user owns in a shared folder; it is not "
    "followed";

// What the rule looks at: who owns the link, who owns its folder and the
// folder's mode, and who follows it.
struct LinkInFolder {
  uid_t link_owner = 0;
  uid_t folder_owner = 0;
  mode_t folder_mode = 0;
  uid_t follower = 0;
};

bool may_follow_link(const LinkInFolder& link);

// The path that `target` leads to once the links of its last component
// are followed (at most 40, as the kernel does): its last component is no
// link, and the file may not exist yet. Links in the folders above are left
// to the kernel, which applies its own rule to them. Fails with
// kForeignLinkText for a link the rule refuses.
util::Result<std::filesystem::path> follow_final_links(const std::filesystem::path& target);

}  // namespace platform::linux_impl
