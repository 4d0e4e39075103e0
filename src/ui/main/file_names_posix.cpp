#include <QFile>

#include "ui/main/file_names.h"

namespace qw::ui {

std::filesystem::path PathFromQString(const QString& name) { return QFile::encodeName(name).toStdString(); }

QString QStringFromPath(const std::filesystem::path& path) { return QFile::decodeName(path.c_str()); }

}  // namespace qw::ui
