/*
 * Builds the feedback menu items, a button row and the report form, which act through one
 * TarvikSignals object. The report type lives in that object, while the form keeps the sending
 * flag and the result text. Edits, type changes and replies end in render, which derives the state
 * of the widgets from those values. A report passes canSend, is handed over by sendReport, and
 * ends in a callback that first checks that the form still exists.
 */
#include "tarvik_ui/feedback.h"

#include <QAction>
#include <QButtonGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "tarvik_ui/control_accent_tint.h"
#include "tarvik_ui/tarvik_signals.h"
#include "tarvik_ui/window_chrome.h"

namespace {

const QString kFeedbackTitle = QStringLiteral("Send feedback…");
const QString kBugTitle = QStringLiteral("Report a bug…");

QLabel* plainLabel(const QString& text, QWidget* parent, qreal scale = 1.0) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  // The scale multiplies the point size, so 10 points at 1.35 become 13.5; at 1.0 the label keeps
  // its inherited font untouched.
  if (scale != 1.0) {
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
  }
  return label;
}

// Names a palette role instead of a fixed colour, so the text follows the palette when the
// appearance changes.
void secondary(QWidget* widget) { widget->setForegroundRole(QPalette::PlaceholderText); }

}  // namespace

void addFeedbackMenuItems(QMenu* helpMenu, TarvikSignals& front) {
  if (!helpMenu) return;
  helpMenu->addSeparator();
  QAction* feedback = helpMenu->addAction(kFeedbackTitle);
  feedback->setObjectName(QStringLiteral("sendFeedbackAction"));
  // The front is also the connection's context, so the connection ends when the front is destroyed
  // and the captured reference is not used after that.
  QObject::connect(feedback, &QAction::triggered, &front, [&front] { front.showSupport(false); });
  QAction* bug = helpMenu->addAction(kBugTitle);
  bug->setObjectName(QStringLiteral("reportBugAction"));
  QObject::connect(bug, &QAction::triggered, &front, [&front] { front.showSupport(true); });
}

FeedbackMenuItems::FeedbackMenuItems(TarvikSignals& front, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* feedback = new QPushButton(kFeedbackTitle, this);
  feedback->setObjectName(QStringLiteral("sendFeedbackButton"));
  auto* bug = new QPushButton(kBugTitle, this);
  bug->setObjectName(QStringLiteral("reportBugButton"));
  for (QPushButton* button : {feedback, bug}) {
    tarvikControlFocus(button);
    row->addWidget(button);
  }
  row->addStretch(1);
  connect(feedback, &QPushButton::clicked, &front, [&front] { front.showSupport(false); });
  connect(bug, &QPushButton::clicked, &front, [&front] { front.showSupport(true); });
}

BetaSupportView::BetaSupportView(const QString& appName, TarvikSignals& front, QWidget* parent)
    : QWidget(parent), front_(front) {
  setObjectName(QStringLiteral("betaSupportView"));
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(22, 22, 22, 22);
  stack->setSpacing(14);

  auto* name = plainLabel(appName, this, 1.35);
  QFont nameFont = name->font();
  nameFont.setWeight(QFont::DemiBold);
  name->setFont(nameFont);
  stack->addWidget(name);

  auto* type = new QWidget(this);
  type->setObjectName(QStringLiteral("reportType"));
  type->setAccessibleName(QStringLiteral("Report type"));
  auto* typeRow = new QHBoxLayout(type);
  typeRow->setContentsMargins(0, 0, 0, 0);
  typeRow->setSpacing(0);
  // A button group is exclusive by default, so checking one segment unchecks the other.
  auto* group = new QButtonGroup(type);
  feedbackType_ = new QPushButton(QStringLiteral("Feedback"), type);
  feedbackType_->setObjectName(QStringLiteral("feedbackSegment"));
  bugType_ = new QPushButton(QStringLiteral("Bug report"), type);
  bugType_->setObjectName(QStringLiteral("bugReportSegment"));
  for (QAbstractButton* segment : {feedbackType_, bugType_}) {
    segment->setCheckable(true);
    group->addButton(segment);
    tarvikControlFocus(segment);
    typeRow->addWidget(segment);
  }
  typeRow->addStretch(1);
  stack->addWidget(type);

  prompt_ = plainLabel(QString(), this, 0.95);
  prompt_->setObjectName(QStringLiteral("feedbackPrompt"));
  secondary(prompt_);
  stack->addWidget(prompt_);

  editor_ = new QPlainTextEdit(this);
  editor_->setObjectName(QStringLiteral("feedbackMessage"));
  editor_->setAccessibleName(QStringLiteral("Your message"));
  editor_->setFixedHeight(160);
  // Tab moves on to the next control instead of entering a tab character, so the keyboard can
  // leave the editor.
  editor_->setTabChangesFocus(true);
  stack->addWidget(editor_);

  counter_ = plainLabel(QString(), this, 0.85);
  counter_->setObjectName(QStringLiteral("feedbackCounter"));
  secondary(counter_);
  stack->addWidget(counter_);

  auto* details = new QToolButton(this);
  details->setObjectName(QStringLiteral("appDetailsDisclosure"));
  details->setText(QStringLiteral("App details included"));
  details->setCheckable(true);
  details->setChecked(false);
  details->setArrowType(Qt::RightArrow);
  details->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  details->setAutoRaise(true);
  tarvikControlFocus(details);
  stack->addWidget(details);
  // Read once, when the form is built; copyReport asks the front for the metadata again.
  auto* metadata = plainLabel(front_.reviewedMetadata(), this, 0.85);
  metadata->setObjectName(QStringLiteral("appDetails"));
  metadata->setFont(QFont(QStringLiteral("monospace"), metadata->font().pointSize()));
  metadata->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  metadata->setContentsMargins(0, 6, 0, 0);
  // The toggled signal fires only on a change, so the closed state has to be set by hand here to
  // match the unchecked button and its right arrow.
  metadata->setVisible(false);
  stack->addWidget(metadata);
  connect(details, &QToolButton::toggled, this, [details, metadata](bool open) {
    details->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    metadata->setVisible(open);
  });

  auto* note = plainLabel(
      QStringLiteral("Only your message and app details are sent. No screenshots, logs or usage identifier are "
                     "attached."),
      this, 0.9);
  secondary(note);
  stack->addWidget(note);

  auto* actions = new QHBoxLayout;
  copyButton_ = new QPushButton(QStringLiteral("Copy report"), this);
  copyButton_->setObjectName(QStringLiteral("copyReportButton"));
  sendButton_ = new QPushButton(this);
  sendButton_->setObjectName(QStringLiteral("sendReportButton"));
  sendButton_->setDefault(true);
  tarvikControlFocus(copyButton_);
  tarvikControlFocus(sendButton_);
  actions->addWidget(copyButton_);
  actions->addStretch(1);
  actions->addWidget(sendButton_);
  stack->addLayout(actions);

  notConfigured_ = plainLabel(
      QStringLiteral("Online reporting is not configured in this build. You can copy your report."), this, 0.85);
  notConfigured_->setObjectName(QStringLiteral("notConfiguredNote"));
  stack->addWidget(notConfigured_);

  resultLabel_ = plainLabel(QString(), this, 0.85);
  resultLabel_->setObjectName(QStringLiteral("feedbackResult"));
  stack->addWidget(resultLabel_);
  stack->addStretch(1);

  // The control accent tints the checked segment and the default button.
  tarvikControlAccentTint(this);

  connect(feedbackType_, &QAbstractButton::clicked, this, [this] { front_.setFeedbackIsBug(false); });
  connect(bugType_, &QAbstractButton::clicked, this, [this] { front_.setFeedbackIsBug(true); });
  // A click on a segment only writes the type to the front. The prompt changes when this signal
  // comes back, so a type set from elsewhere shows here too.
  connect(&front_, &TarvikSignals::feedbackIsBugChanged, this, &BetaSupportView::render);
  connect(editor_, &QPlainTextEdit::textChanged, this, &BetaSupportView::render);
  connect(copyButton_, &QPushButton::clicked, this, &BetaSupportView::copyReport);
  connect(sendButton_, &QPushButton::clicked, this, &BetaSupportView::sendReport);
  // Fills in what was left empty above, such as the prompt, the counter and the text of the send
  // button.
  render();
  // Focusing the form focuses the message: typing starts there, not on
  // the report-type switch.
  setFocusProxy(editor_);
}

QString BetaSupportView::message() const {
  // The plain-text form would turn no-break spaces into ordinary ones; only
  // the editor's own line breaks become line feeds.
  QString text = editor_->document()->toRawText();
  for (QChar& c : text) {
    const char16_t u = c.unicode();
    // The raw text ends blocks with U+2029 and marks soft breaks with U+2028; U+FDD0 and U+FDD1
    // are Qt's frame delimiters. Each is replaced by a single line feed, so the length does not
    // change.
    if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator || u == 0xFDD0 || u == 0xFDD1) c = u'\n';
  }
  return text;
}

bool BetaSupportView::canSend() const {
  const QString text = message();
  // Blankness is judged on the trimmed text but the limit on the full text: three spaces are
  // refused, a text of exactly kLimit units passes, and surrounding spaces count towards the
  // limit.
  return !sending_ && front_.configured() && !text.trimmed().isEmpty() && text.size() <= kLimit;
}

// Not gated by canSend: a report can be copied when reporting is not configured, when the message
// is over the limit or while one is being sent.
void BetaSupportView::copyReport() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(message() + QStringLiteral("\n\n") + front_.reviewedMetadata());
  result_ = QStringLiteral("Copied.");
  render();
}

void BetaSupportView::sendReport() {
  // The button's enabled state dates from the last render, so the conditions are tested again;
  // sending_ among them stops a second send while one is under way.
  if (!canSend()) return;
  sending_ = true;
  const QString text = message();
  const bool bug = front_.feedbackIsBug();
  // Locks the editor and the type buttons before the report is handed over. It must not move below
  // the feedback call, which may answer at once.
  render();
  QPointer<BetaSupportView> self(this);
  front_.feedback(text, bug, [self](bool accepted) {
    if (!self) return;
    self->result_ = accepted ? QStringLiteral("Report sent. Thank you.")
                             : QStringLiteral(
                                   "Delivery could not be confirmed. Your message is preserved; retrying may "
                                   "duplicate a report.");
    // Cleared, like result_ is set, before the editor is emptied: clear() emits textChanged, which
    // already runs render, and that pass should see the final state. Without confirmation the text
    // stays in the editor for another try.
    self->sending_ = false;
    if (accepted) self->editor_->clear();
    self->render();
  });
}

void BetaSupportView::clearResult() {
  result_.clear();
  render();
}

void BetaSupportView::keepResultInView() {
  // After the label's layout request: it has its place only then.
  QTimer::singleShot(0, this, [this] {
    // The result may have been cleared before the timer fired. Otherwise the nearest enclosing
    // scroll area is used, after activate() has settled the form's pending layout so that the
    // label's position is current; without a scroll area nothing happens.
    if (result_.isEmpty()) return;
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
      if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
        if (layout()) layout()->activate();
        scroll->ensureWidgetVisible(resultLabel_, 0, 22);
        return;
      }
    }
  });
}

void BetaSupportView::render() {
  const bool bug = front_.feedbackIsBug();
  feedbackType_->setChecked(!bug);
  bugType_->setChecked(bug);
  feedbackType_->setEnabled(!sending_);
  bugType_->setEnabled(!sending_);
  prompt_->setText(bug ? QStringLiteral("What happened, and what did you expect?")
                       : QStringLiteral("What would make this app better?"));
  editor_->setReadOnly(sending_);
  editor_->setEnabled(!sending_);
  // Counts the same UTF-16 units as canSend, so number and button agree; a character outside the
  // basic plane, such as most emoji, counts as two.
  counter_->setText(QStringLiteral("%1/%2 characters").arg(message().size()).arg(kLimit));
  sendButton_->setText(sending_ ? QStringLiteral("Sending…") : QStringLiteral("Send report"));
  sendButton_->setEnabled(canSend());
  notConfigured_->setVisible(!front_.configured());
  // Compared before the label takes the new text. As render also runs on each edit, scrolling
  // without this test would pull the view back to an old result while the user types.
  const bool resultChanged = resultLabel_->text() != result_;
  resultLabel_->setText(result_);
  resultLabel_->setAccessibleName(result_);
  resultLabel_->setVisible(!result_.isEmpty());
  if (resultChanged && !result_.isEmpty()) keepResultInView();
}

namespace BetaSupportInformation {

QString text(const QString& appName, const InfoDictionary& info, const AppSignalContext& context) {
  auto valueOr = [&info](const char* key) {
    // An empty value is written out as Unavailable, so a gap in the build information is visible
    // in the report.
    const std::string value = infoValue(info, key);
    return value.empty() ? QStringLiteral("Unavailable") : QString::fromStdString(value);
  };
  // The arg call with several strings replaces the markers in one pass, so a "%2" inside the app
  // name stays as it is.
  return QStringLiteral("App: %1\nVersion: %2\nBuild: %3\nLinux: %4\nApp architecture: %5")
      .arg(appName, valueOr("CFBundleShortVersionString"), valueOr("CFBundleVersion"),
           QString::fromStdString(context.os), QString::fromStdString(context.architecture));
}

}  // namespace BetaSupportInformation
