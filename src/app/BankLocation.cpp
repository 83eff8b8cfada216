#include "app/BankLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#ifndef TAMBREL_INSTALL_BIN_FOLDER
#error "TAMBREL_INSTALL_BIN_FOLDER: the install prefix's bin folder, set by the build"
#endif

namespace tambrel {

namespace {

QString ResolvedFolder(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

bool SameFolder(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    return ResolvedFolder(a) == ResolvedFolder(b);
}

} // namespace

BankPlace ChooseBankPlace(const QString& executableFolder, const QString& installBinFolder,
                          bool executableFolderWritable) {
    if (!executableFolderWritable || SameFolder(executableFolder, installBinFolder)) return BankPlace::UserDataFolder;
    return BankPlace::ExecutableFolder;
}

bool FolderIsWritable(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
#ifdef Q_OS_UNIX
    // Creating a file in a folder needs both the right to write it and the right to enter it.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
#else
    return QFileInfo(folder).isWritable();
#endif
}

QString InstallBinFolder() { return QStringLiteral(TAMBREL_INSTALL_BIN_FOLDER); }

QString BankFolder(const QString& executableFolder, const QString& installBinFolder) {
    if (ChooseBankPlace(executableFolder, installBinFolder, FolderIsWritable(executableFolder)) ==
        BankPlace::ExecutableFolder)
        return executableFolder;
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dataFolder.isEmpty()) return executableFolder;
    // A folder that cannot be made is still the bank's place: reading and saving the bank there
    // fail, and the user is told where.
    QDir().mkpath(dataFolder);
    return dataFolder;
}

QString StarterBankFolder(const QString& executableFolder, const QString& bankFolder) {
    return SameFolder(executableFolder, bankFolder) ? QString() : executableFolder;
}

} // namespace tambrel
