/*
 * Builds the removal question and leaves opening it, acting on the answer and deleting it to the
 * caller.
 */
#include "removal_alert.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

QMessageBox* sorvoRemovalAlert(QWidget* parent) {
  auto* alert = new QMessageBox(parent);
  alert->setObjectName(QStringLiteral("removalAlert"));
  alert->setIcon(QMessageBox::Warning);
  alert->setTextFormat(Qt::PlainText);
  alert->setWindowTitle(QStringLiteral("Remove this pipeline?"));
  alert->setText(QStringLiteral("Remove this pipeline?"));
  alert->setInformativeText(QStringLiteral("Previously published output files are kept."));
  QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  cancel->setObjectName(QStringLiteral("cancelRemovalButton"));
  QPushButton* remove = alert->addButton(QStringLiteral("Remove"), QMessageBox::DestructiveRole);
  // SorvoHome looks the button up by this name to tell a confirmed removal from a cancelled one,
  // so both places must change together.
  remove->setObjectName(QStringLiteral("confirmRemovalButton"));
  alert->setDefaultButton(cancel);
  alert->setEscapeButton(cancel);
  // Wide enough that the window manager's title bar keeps the question
  // whole; QMessageBox sizes itself from its layout, not from a minimum.
  if (auto* grid = qobject_cast<QGridLayout*>(alert->layout())) {
    // Adds an empty row below the existing ones, spanning all columns, with no height but a
    // minimum width of 360.
    grid->addItem(new QSpacerItem(360, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  return alert;
}
