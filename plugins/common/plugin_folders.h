// Where a plug-in finds its files: its own folder (vendor libraries beside it),
// the user's application-data folder and the temporary folder.
#pragma once

#include <string>

namespace quorl::plugin {

// The folder of the shared object this code is linked into, without a
// trailing slash; empty when it cannot be found.
std::string pluginFolder();

// `folder` + "/" + `name`.
std::string joinPath(const std::string& folder, const std::string& name);

}  // namespace quorl::plugin
