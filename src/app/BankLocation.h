#pragma once

#include <QString>

namespace tambrel {

// Where a copy of the panel keeps its bank file "Default.TBR".
enum class BankPlace {
    // Beside the executable: a copy run from its build folder, or unpacked where the user can write.
    ExecutableFolder,
    // The user's data folder: a copy installed system-wide, whose folder is shared by every user of
    // the machine or may not be written by them.
    UserDataFolder,
};

// An executable in the install prefix's bin folder, or in a folder that the user cannot write, is
// an installed copy. Folders are compared as paths (and as the folders they resolve to, where they
// exist), so "/usr/local/bin/" and a link to it are the same folder.
BankPlace ChooseBankPlace(const QString& executableFolder, const QString& installBinFolder,
                          bool executableFolderWritable);

// Whether the user may create and replace files in the folder, by the rights the operating system
// grants this process's user (a bank is saved by writing a new file beside the old one and renaming
// it over the old one). A missing folder, or a path that is not a folder, is not writable.
bool FolderIsWritable(const QString& folder);

// The bin folder of the install prefix that this program was built for.
QString InstallBinFolder();

// The folder of the running copy's bank file: the executable's folder, or for an installed copy the
// user's data folder, created when missing. Where the system names no data folder for the user, the
// bank stays beside the executable.
QString BankFolder(const QString& executableFolder, const QString& installBinFolder);

// The folder whose bank a copy starts from while its bank folder holds none yet: the executable's
// folder, when the bank lives elsewhere (a copy given a bank beside it, run from a folder the user
// may not write). Only read: the first save writes the user's own copy. Empty otherwise.
QString StarterBankFolder(const QString& executableFolder, const QString& bankFolder);

} // namespace tambrel
