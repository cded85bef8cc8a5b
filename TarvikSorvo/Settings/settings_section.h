#pragma once

#include <QGroupBox>
#include <QPointer>

// One section of a settings tab: a group box whose title is shown exactly
// as given ("&" is no mnemonic marker here), optionally followed on the
// title line by a small accessory such as an information button. An empty
// title gives a section without header.
class SorvoSettingsSection : public QGroupBox {
  Q_OBJECT

 public:
  explicit SorvoSettingsSection(const QString& title, QWidget* parent = nullptr);

  // Places `accessory` (reparented to the section) just after the title.
  void setAccessory(QWidget* accessory);
  QWidget* accessory() const { return accessory_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void placeAccessory();

  QPointer<QWidget> accessory_;
};
