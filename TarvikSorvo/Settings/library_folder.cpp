/*
 * Opens a folder through a caller-supplied function and, as a separate step, builds the window
 * that shows its path instead. The two functions don't call each other: the caller looks at the
 * Outcome and decides whether the notice is needed. Neither keeps any state between calls.
 */
#include "Settings/library_folder.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <system_error>

#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/window_chrome.h"

namespace SorvoLibraryFolder {

Opener desktopOpener() {
  return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

Outcome open(const std::filesystem::path& folder, const Opener& open) {
  // The error_code overload reports trouble without throwing. A path that can't be examined, or
  // that names a plain file, therefore ends as missing too, and the opener is not called.
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return Outcome::missing;
  return open(QUrl::fromLocalFile(QString::fromStdString(folder.string()))) ? Outcome::opened : Outcome::failed;
}

QDialog* showPathNotice(const std::filesystem::path& folder, QWidget* parent) {
  const QString path = QString::fromStdString(folder.string());
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(QStringLiteral("libraryFolderNotice"));
  // The dialog goes away after it closes, so a caller that keeps the returned pointer needs a
  // QPointer.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("Library folder"));
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(10);

  QLabel* intro = TarvikPlainText::label(
      QStringLiteral("No file manager could open the library folder. It is here:"), dialog);
  intro->setWordWrap(true);
  column->addWidget(intro);
  QLabel* shown = TarvikPlainText::label(path, dialog);
  shown->setObjectName(QStringLiteral("libraryFolderNoticePath"));
  shown->setWordWrap(true);
  shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  column->addWidget(shown);
  QLabel* copied = TarvikPlainText::label(QString(), dialog);
  copied->setObjectName(QStringLiteral("libraryFolderNoticeCopied"));
  column->addWidget(copied);

  auto* buttons = new QDialogButtonBox(dialog);
  QPushButton* copy = buttons->addButton(QStringLiteral("Copy"), QDialogButtonBox::ActionRole);
  copy->setObjectName(QStringLiteral("libraryFolderCopyButton"));
  QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
  close->setObjectName(QStringLiteral("libraryFolderCloseButton"));
  for (QPushButton* button : {copy, close}) tarvikControlFocus(button);
  column->addWidget(buttons);
  // The path is captured by value because the handler runs long after this function has returned.
  // The label is a child of the dialog, which is also the connection's context.
  QObject::connect(copy, &QPushButton::clicked, dialog, [path, copied] {
    QGuiApplication::clipboard()->setText(path);
    TarvikPlainText::setLabelText(copied, QStringLiteral("Copied."));
  });
  // The standard Close button has the reject role, so its click arrives here as rejected.
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
  tarvikWindowCanvas(dialog);
  dialog->setMinimumWidth(420);
  // open() returns at once, unlike exec(), so the caller gets the dialog while it is still
  // showing.
  dialog->open();
  return dialog;
}

}  // namespace SorvoLibraryFolder
