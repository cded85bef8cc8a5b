#pragma once

class QMessageBox;
class QWidget;

// The question before a pipeline is removed: "Remove this pipeline?" with
// "Previously published output files are kept.", a "Cancel" button in the
// reject role (also Escape and the default, so Return never removes) and
// "Remove" in the destructive role. Plain text throughout. Not shown yet;
// owned by `parent`.
QMessageBox* sorvoRemovalAlert(QWidget* parent);
