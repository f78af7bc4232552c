#pragma once

// Where the system keeps its files for the user, after the XDG base
// directories: configuration in $XDG_CONFIG_HOME (~/.config), with
// system-wide defaults in the folders of $XDG_CONFIG_DIRS (/etc/xdg); data
// in $XDG_DATA_HOME (~/.local/share). In each the system has a folder of
// its own, "qurvo". The environment is read at every call; paths are as
// the file system names them.

#include "Export.h"

#include <string>
#include <string_view>
#include <vector>

namespace rt {

// $XDG_CONFIG_HOME/qurvo, else $HOME/.config/qurvo; empty when neither
// variable is set. Configuration is written here.
RT_API std::string userConfigFolder();

// $XDG_DATA_HOME/qurvo, else $HOME/.local/share/qurvo; empty when neither
// variable is set.
RT_API std::string userDataFolder();

// The folders a configuration file is read from, most important first:
// userConfigFolder() (when known), then <folder>/qurvo for each folder of
// $XDG_CONFIG_DIRS, a list separated by ':' (/etc/xdg when unset or empty).
RT_API std::vector<std::string> configSearchFolders();

// The configuration file `name` to read: the first folder of
// configSearchFolders() that holds it; empty when none does.
RT_API std::string findConfigFile(std::string_view name);

}
