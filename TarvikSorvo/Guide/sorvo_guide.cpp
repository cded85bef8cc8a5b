/*
 * Builds a fixed column of heading, three icon rows, divider and footer note, and draws its
 * symbols in a separate step. The constructor and row only tag icon labels with a symbol name in a
 * dynamic property; render later finds the tagged labels and gives each its pixmap. That split
 * lets a palette change redraw the symbols without rebuilding the widgets. A new icon therefore
 * needs only the tag, as long as its label is inside the widget when render runs.
 */
#include "Guide/sorvo_guide.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "tarvik_ui/app_theme.h"
#include "tarvik_ui/divider.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/symbols.h"
#include "tarvik_ui/text_style.h"

namespace {
constexpr char kSymbolProperty[] = "sorvoGuideSymbol";
}  // namespace

SorvoGuide::SorvoGuide(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sorvoGuide"));
  setFixedWidth(360);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(22);
  // Keeps the widget from becoming smaller than the column needs.
  column->setSizeConstraint(QLayout::SetMinimumSize);

  QLabel* heading = TarvikPlainText::label(QStringLiteral("A pipeline in three steps"));
  heading->setObjectName(QStringLiteral("guideHeading"));
  TarvikTextStyle::apply(heading, TarvikTextStyle::Style::title3, QFont::DemiBold);
  column->addWidget(heading);

  column->addWidget(row(QStringLiteral("tray.and.arrow.down"), QStringLiteral("Choose your data"),
                        QStringLiteral("Connect a file, API or SQLite table.")));
  column->addWidget(row(QStringLiteral("slider.horizontal.3"), QStringLiteral("Shape the result"),
                        QStringLiteral("Add steps with +, or ask AI. Select a block to edit it.")));
  column->addWidget(row(QStringLiteral("play.fill"), QStringLiteral("Preview, then run"),
                        QStringLiteral("Check the data first. Each run publishes a new result folder.")));

  auto* divider = new TarvikDivider(Qt::Horizontal);
  divider->setObjectName(QStringLiteral("guideDivider"));
  column->addWidget(divider);

  auto* footer = new QWidget;
  auto* footerRow = new QHBoxLayout(footer);
  footerRow->setContentsMargins(0, 0, 0, 0);
  footerRow->setSpacing(6);
  auto* clock = new QLabel;
  clock->setProperty(kSymbolProperty, QStringLiteral("clock"));
  // Marks this symbol for the caption size and the secondary colour; labels without the property
  // read as false and get the accent.
  clock->setProperty("sorvoGuideSymbolTone", true);
  QLabel* note = TarvikPlainText::label(QStringLiteral("Scheduled runs need Sorvo open and this computer awake."));
  note->setObjectName(QStringLiteral("guideFooter"));
  note->setWordWrap(true);
  TarvikTextStyle::apply(note, TarvikTextStyle::Style::caption);
  TarvikTextStyle::setTone(note, TarvikTextStyle::Tone::secondary);
  footerRow->addWidget(clock, 0, Qt::AlignTop);
  footerRow->addWidget(note, 1);
  column->addWidget(footer);
  // Must follow the last addWidget: findChildren sees a label only once the layouts have made it a
  // descendant of this widget.
  render();
}

// Returns a widget without a parent; adding it to the column gives it one.
QWidget* SorvoGuide::row(const QString& symbol, const QString& title, const QString& text) {
  auto* line = new QWidget;
  line->setObjectName(QStringLiteral("guideRow"));
  auto* across = new QHBoxLayout(line);
  across->setContentsMargins(0, 0, 0, 0);
  across->setSpacing(14);
  auto* icon = new QLabel;
  icon->setProperty(kSymbolProperty, symbol);
  // The same width for every icon lines up the titles of the three rows.
  icon->setFixedWidth(28);
  icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  across->addWidget(icon, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(5);
  QLabel* titleLabel = TarvikPlainText::label(title);
  titleLabel->setObjectName(QStringLiteral("guideRowTitle"));
  TarvikTextStyle::apply(titleLabel, TarvikTextStyle::Style::callout, QFont::DemiBold);
  QLabel* textLabel = TarvikPlainText::label(text);
  textLabel->setObjectName(QStringLiteral("guideRowText"));
  textLabel->setWordWrap(true);
  TarvikTextStyle::apply(textLabel, TarvikTextStyle::Style::caption);
  TarvikTextStyle::setTone(textLabel, TarvikTextStyle::Tone::secondary);
  texts->addWidget(titleLabel);
  texts->addWidget(textLabel);
  across->addLayout(texts, 1);
  return line;
}

void SorvoGuide::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Pixmaps hold fixed colours, so they have to be made anew when the palette changes.
  if (event->type() == QEvent::PaletteChange) render();
}

void SorvoGuide::render() {
  // Symbols are drawn for the current appearance: the rows' in the accent
  // at the title-3 size, the footer's clock in the secondary tone.
  const int rowSide = QFontMetrics(TarvikTextStyle::font(TarvikTextStyle::Style::title3)).height();
  const int footSide = QFontMetrics(TarvikTextStyle::font(TarvikTextStyle::Style::caption)).height();
  // The search goes down through the row and footer widgets, not just the direct children.
  for (QLabel* label : findChildren<QLabel*>()) {
    const QString symbol = label->property(kSymbolProperty).toString();
    // Plain text labels have no such property, which reads as an empty string.
    if (symbol.isEmpty()) continue;
    const bool footer = label->property("sorvoGuideSymbolTone").toBool();
    const QColor ink = footer ? TarvikTextStyle::foreground(TarvikTextStyle::Tone::secondary)
                              : AppTheme::accent().current();
    const int side = footer ? footSide : rowSide;
    label->setPixmap(TarvikSymbols::pixmap(symbol, side, ink, devicePixelRatioF()));
  }
}
