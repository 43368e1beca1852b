/*
 * Builds the splash panel: a fixed-size frame that shows the logo through its style-sheet
 * background, beside a word-wrapped rich-text label filled from text(). Stretches on both sides
 * keep the pair centred. text() joins translated pieces with the app's version and home page. The
 * label is set once in the constructor, so the text does not change afterwards.
 */
#include "core/window/splashwidget.h"

#include "core/app.h"
#include "util/folders.h"
#include "util/locale.h"

#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace ruva
{

QString SplashWidget::text()
{
    const QString title =
        translate("splash", QStringLiteral("This is <b>Ruva</b><br />the Python IDE for "
                                           "scientific computing"));
    const QString version = translate("splash", QStringLiteral("Version"));
    const QString open = translate(
        "splash",
        QStringLiteral("Ruva is open source software and freely available for everyone."));
    // The home page fills both %5 slots, so the link target and its visible text are the same
    // string. %3 is App::version(), placed after the translated word for "Version".
    return QStringLiteral("<p>%1</p><p>%2 %3</p><p>%4 <a href=\"%5\">%5</a></p>")
        .arg(title, version, App::version(), open, App::homePage());
}

SplashWidget::SplashWidget(QWidget *parent, const QString &distro) : QWidget(parent)
{
    Q_UNUSED(distro)
    setObjectName(QStringLiteral("splash"));
    // The path gets forward slashes on every platform before it goes into the style sheet's url().
    QString logo = QDir(folders().resourcesDir()).filePath(QStringLiteral("appicons/ruvalogo256.png"));
    logo.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The style sheet paints the background itself, also in a plain widget.
    setAttribute(Qt::WA_StyledBackground, true);
    // The first two rules are scoped by object name and reach only this widget and the logo frame.
    // The QLabel rule styles every label below this widget.
    setStyleSheet(QStringLiteral("QWidget#splash { background-color: #268bd2; }"
                                 "QFrame#splashLogo { background-image: url(\"%1\"); "
                                 "background-position: center center; "
                                 "background-repeat: no-repeat; }"
                                 "QLabel { color: #222; background-color: #46abf2; "
                                 "border-radius: 20px; }")
                      .arg(logo));

    auto *logoFrame = new QFrame(this);
    logoFrame->setObjectName(QStringLiteral("splashLogo"));
    // The background image is centred and not repeated, so this fixed size decides how much of the
    // image shows.
    logoFrame->setFixedSize(256, 256);

    auto *label = new QLabel(text(), this);
    label->setTextFormat(Qt::RichText);
    label->setOpenExternalLinks(true);
    label->setWordWrap(true);
    label->setMargin(20);
    label->setMinimumSize(360, 256);
    QFont font = label->font();
    font.setPointSize(11);
    label->setFont(font);

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(25);
    // Equal stretches at both ends keep the logo and label together in the middle when the panel
    // is wider than they are.
    layout->addStretch(1);
    layout->addWidget(logoFrame, 0, Qt::AlignVCenter);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    layout->addStretch(1);
}

} // namespace ruva
