/*
 * Shows the welcome page that offers the Parakeet speech model for download, or says that it is
 * already installed. build() runs once and chooses the widgets from the constructor's arguments:
 * installed, busy, message and error. render() then only applies theme colours and the symbol, and
 * runs again whenever a palette change arrives. The two callbacks carry the user's choice out; the
 * page does no downloading itself.
 */
#include "tarvik_ui/parakeet_onboarding.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "tarvik_ui/buttons.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/speech_products.h"
#include "tarvik_ui/symbols.h"
#include "tarvik_ui/text_style.h"
#include "tarvik_ui/window_chrome.h"

namespace {

constexpr int kColumnWidth = 540;
constexpr int kPadding = 40;
constexpr int kSymbolSize = 42;

using TarvikTextStyle::Style;
using TarvikTextStyle::Tone;

// The title: 28 points of the 13-point reference, in the desktop's serif.
QFont titleFont() {
  QFont font = TarvikTextStyle::font(Style::body, QFont::Medium);
  // Scales with the desktop's font: a 13-point body gives 28 points, a 10-point body about 21.5.
  font.setPointSizeF(font.pointSizeF() * 28.0 / 13.0);
  font.setFamilies({QStringLiteral("serif")});
  font.setStyleHint(QFont::Serif);
  return font;
}

// The label is set to plain text, so a message or error passed in by the caller is shown literally
// even when it holds markup characters.
QLabel* text(const QString& value, const char* name, QWidget* parent) {
  QLabel* label = TarvikPlainText::label(value, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  return label;
}

QString bothProducts() {
  return QString::fromLatin1(TarvikSpeechProducts::kCallProduct) + QStringLiteral(" and ") +
         QString::fromLatin1(TarvikSpeechProducts::kDictationProduct);
}

}  // namespace

ParakeetOnboarding::ParakeetOnboarding(QString product, bool installed, bool busy, QString message,
                                       std::optional<QString> error, AppTheme::ThemeColor canvas,
                                       AppTheme::ThemeColor accent, AppTheme::ThemeColor controlAccent,
                                       std::function<void()> install, std::function<void()> continueAction,
                                       QWidget* parent)
    : QWidget(parent),
      product_(std::move(product)),
      installed_(installed),
      busy_(busy),
      message_(std::move(message)),
      error_(std::move(error)),
      canvas_(std::move(canvas)),
      accent_(std::move(accent)),
      controlAccent_(std::move(controlAccent)),
      install_(std::move(install)),
      continueAction_(std::move(continueAction)) {
  setObjectName(QStringLiteral("parakeetOnboarding"));
  // Must come before render(), which uses the symbol and main button without checking that they
  // exist.
  build();
  render();
}

void ParakeetOnboarding::build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  auto* row = new QHBoxLayout;
  auto* column = new QWidget(this);
  column->setObjectName(QStringLiteral("onboardingColumn"));
  column->setMaximumWidth(kColumnWidth);
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  row->addStretch(1);
  // The column takes the width up to its maximum; the rest is shared
  // evenly on both sides, so it stays centred.
  row->addWidget(column, 1000);
  // With a page 1000 pixels wide, the padding leaves 920; the column stops at 540 and each side
  // gets about 190.
  row->addStretch(1);
  outer->addStretch(1);
  outer->addLayout(row);
  outer->addStretch(1);

  auto* content = new QVBoxLayout(column);
  content->setContentsMargins(0, 0, 0, 0);
  content->setSpacing(24);

  symbol_ = new QLabel(column);
  symbol_->setObjectName(QStringLiteral("onboardingSymbol"));
  // The symbol's name is kept as a property so that render() can draw it again in a new colour or
  // at another pixel ratio. A product other than the call product gets the microphone.
  symbol_->setProperty("symbol", product_ == QLatin1String(TarvikSpeechProducts::kCallProduct)
                                     ? QStringLiteral("waveform")
                                     : QStringLiteral("mic.fill"));
  content->addWidget(symbol_, 0, Qt::AlignLeft);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(10);
  QLabel* title = text(QStringLiteral("Welcome to Tarvik ") + product_, "onboardingTitle", column);
  title->setFont(titleFont());
  QLabel* subtitle = text(installed_ ? QStringLiteral("Parakeet is already on this computer.")
                                     : QStringLiteral("Set up private transcription."),
                          "onboardingSubtitle", column);
  subtitle->setFont(TarvikTextStyle::font(Style::title3, QFont::Medium));
  QLabel* description =
      text(installed_ ? bothProducts() +
                            QStringLiteral(" share the same speech model. You can use it here without downloading "
                                           "another copy.")
                      : QStringLiteral("Download Parakeet once to turn speech into text on your computer. ") +
                            bothProducts() + QStringLiteral(" will both use it. Audio stays on this computer."),
           "onboardingDescription", column);
  TarvikTextStyle::setTone(description, Tone::secondary);
  texts->addWidget(title);
  texts->addWidget(subtitle);
  texts->addWidget(description);
  content->addLayout(texts);

  // The progress row exists only when the page was built as busy; an empty message falls back to a
  // general text.
  if (busy_) {
    auto* progress = new QWidget(column);
    progress->setObjectName(QStringLiteral("onboardingProgress"));
    auto* line = new QHBoxLayout(progress);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* spinner = new TarvikBusyIndicator(progress);
    spinner->setObjectName(QStringLiteral("onboardingSpinner"));
    spinner->setRunning(true);
    QLabel* note = text(message_.isEmpty() ? QStringLiteral("Preparing Parakeet…") : message_,
                        "onboardingProgressMessage", progress);
    note->setFont(TarvikTextStyle::font(Style::callout));
    line->addWidget(spinner, 0, Qt::AlignVCenter);
    line->addWidget(note, 1, Qt::AlignVCenter);
    content->addWidget(progress);
  }

  // Without an error no label is made, which is why render() tests the pointer first. An error
  // that is present but empty still gets its label.
  if (error_) {
    error_label_ = text(*error_, "onboardingError", column);
    error_label_->setFont(TarvikTextStyle::font(Style::callout));
    error_label_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    content->addWidget(error_label_);
  }

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(16);
  const auto add = [&](QPushButton* button, const char* name, const std::function<void()>& action) {
    button->setObjectName(QString::fromLatin1(name));
    // While busy every button is disabled, the one for setting up later included, so no second
    // download can be started from here.
    button->setEnabled(!busy_);
    // Large controls: room on both sides of the text.
    button->setMinimumWidth(button->sizeHint().width() + 24);
    tarvikControlFocus(button);
    // The action is captured by reference, so add() must be given a member of this widget, which
    // lives as long as the connection, and not a temporary. An empty function makes the click do
    // nothing.
    connect(button, &QPushButton::clicked, this, [&action] {
      if (action) action();
    });
    buttons->addWidget(button, 0, Qt::AlignVCenter);
  };
  using TarvikButtons::Size;
  // When the model is installed there is a single button and install_ is not used. Otherwise the
  // main button starts the download, and an earlier error changes only its text.
  if (installed_) {
    primary_ = TarvikButtons::bordered(QStringLiteral("Continue"), column, Size::large);
    add(primary_, "continueButton", continueAction_);
  } else {
    primary_ = TarvikButtons::bordered(error_ ? QStringLiteral("Try download again") : QStringLiteral("Download Parakeet"),
                                       column, Size::large);
    add(primary_, "downloadButton", install_);
    // Runs the same callback as "Continue", so the callback itself cannot tell the two choices
    // apart.
    add(TarvikButtons::bordered(QStringLiteral("Set up later"), column, Size::large), "setUpLaterButton",
        continueAction_);
  }
  // Takes effect inside a dialog, where Enter then presses the main button.
  primary_->setDefault(true);
  buttons->addStretch(1);
  content->addLayout(buttons);

  if (!installed_) {
    QLabel* caption = text(QStringLiteral("Internet is needed for the initial download. You can explore the app first "
                                          "and set up transcription later."),
                           "onboardingInternetCaption", column);
    caption->setFont(TarvikTextStyle::font(Style::caption));
    TarvikTextStyle::setTone(caption, Tone::secondary);
    content->addWidget(caption);
  }
}

// Can be repeated at any time after build(). Setting this widget's palette sends a PaletteChange
// to changeEvent(), which calls render() again; on that nested pass the highlight already equals
// the tint, so the palette is not set a second time.
void ParakeetOnboarding::render() {
  const QColor tint = controlAccent_.current();
  QPalette own = palette();
  if (own.color(QPalette::Active, QPalette::Highlight) != tint) {
    for (auto group : {QPalette::Active, QPalette::Inactive}) own.setColor(group, QPalette::Highlight, tint);
    setPalette(own);
  }
  // The main action is filled with the tint, white on it.
  QPalette fill = primary_->palette();
  if (fill.color(QPalette::Active, QPalette::Button) != tint) {
    // The disabled group is left alone, so the main button does not get the tint while the page is
    // busy. The check above looks only at the active group, which is enough because both groups
    // are set together.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
      fill.setColor(group, QPalette::Button, tint);
      fill.setColor(group, QPalette::ButtonText, Qt::white);
    }
    primary_->setPalette(fill);
  }
  // Drawn for the current device pixel ratio, so the symbol stays sharp on scaled displays.
  symbol_->setPixmap(
      TarvikSymbols::pixmap(symbol_->property("symbol").toString(), kSymbolSize, accent_.current(), devicePixelRatioF()));
  if (error_label_) {
    QPalette warning = error_label_->palette();
    const QColor color = AppTheme::warning().current();
    if (warning.color(QPalette::Active, QPalette::WindowText) != color) {
      for (auto group : {QPalette::Active, QPalette::Inactive}) warning.setColor(group, QPalette::WindowText, color);
      error_label_->setPalette(warning);
    }
  }
  // The background colour is read in paintEvent(), so a new canvas colour shows only after a
  // repaint.
  update();
}

void ParakeetOnboarding::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Fills the whole widget, padding included, with the colour that is current at the time of
  // painting.
  painter.fillRect(rect(), canvas_.current());
}

void ParakeetOnboarding::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // An appearance change replaces the application palette.
  const bool palette = event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange;
  // The main button is null until build() has made it. The symbol is created earlier in build(),
  // so this one test covers both pointers that render() uses unchecked.
  if (palette && primary_) render();
}
