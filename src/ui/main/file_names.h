#pragma once
// File names between Qt and the core: the bytes Linux keeps as they are, Windows' wide names whole.

#include <QString>
#include <filesystem>

namespace qw::ui {

std::filesystem::path PathFromQString(const QString& name);
QString QStringFromPath(const std::filesystem::path& path);

}  // namespace qw::ui
