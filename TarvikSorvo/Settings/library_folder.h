#pragma once

#include <QString>
#include <QUrl>

#include <filesystem>
#include <functional>

class QDialog;
class QWidget;

// "Show library folder": asks the desktop to show the folder that holds
// the saved library in its file manager.
namespace SorvoLibraryFolder {

// Hands a URL to the desktop; false when nothing could open it.
using Opener = std::function<bool(const QUrl&)>;
// QDesktopServices::openUrl.
Opener desktopOpener();

enum class Outcome { missing, opened, failed };

// Opens `folder` through `open`. A missing folder is neither made nor
// opened (Outcome::missing); `open` answering false is Outcome::failed.
Outcome open(const std::filesystem::path& folder, const Opener& open);

// A small window for a desktop with no file manager: it names `folder` as
// plain, selectable text with a "Copy" button that puts the path on the
// clipboard. Deletes itself when closed.
QDialog* showPathNotice(const std::filesystem::path& folder, QWidget* parent);

}  // namespace SorvoLibraryFolder
