#include "ui/main/file_names.h"

namespace qw::ui {

std::filesystem::path PathFromQString(const QString& name) { return name.toStdU16String(); }

QString QStringFromPath(const std::filesystem::path& path) { return QString::fromStdU16String(path.u16string()); }

}  // namespace qw::ui
