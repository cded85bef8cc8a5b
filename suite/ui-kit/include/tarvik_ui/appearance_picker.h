#pragma once

#include <QWidget>

class AppearanceSetting;
class QComboBox;

// The settings row that edits the stored appearance: the label "Appearance"
// and a pop-up of "System", "Light" and "Dark". Showing the stored value
// never writes it back, so an unknown stored text stays until the user
// picks an item. `setting` must outlive the row.
class AppearancePicker : public QWidget {
  Q_OBJECT
 public:
  explicit AppearancePicker(AppearanceSetting& setting, QWidget* parent = nullptr);

  // Selects the item of the stored text; any text but the three shows
  // "System".
  void refresh();
  // The pop-up's action: stores the value of item `index`; an index other
  // than 0, 1 or 2 (no selection is -1) changes nothing.
  void changed(int index);

  QComboBox* menu() const { return menu_; }

 private:
  AppearanceSetting& setting_;
  QComboBox* menu_;
};
