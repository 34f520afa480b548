#pragma once

#include "reports/common/OptionsControls.h"
#include "shared/Settings.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class ReportsPage;
}
class QFrame;
class QPushButton;

namespace Reports {

struct Session;

// The options window's "Reports" tab: a miniature report whose title bar,
// table header, divide lines and total bar show the report colours, the
// buttons that choose them, the text alignment and the buttons to the
// schedule and cover windows. Its controls are laid out in ReportsPage.ui.
class ReportsPage : public QWidget {
    Q_OBJECT
public:
    explicit ReportsPage(QWidget* parent = nullptr);
    ~ReportsPage() override;

    // The logged-in user the handlers ask; set once before the window shows.
    void setSession(Session& session);

    // The controls of this page the options window binds to settings and rights.
    OptionsControls controls() const;

    // The preview's colours, by setting (ReportTitleColour ...).
    void showColours(const QMap<Setting, QColor>& colours);
    QMap<Setting, QColor> colours() const;

    // What the colour buttons ask the colour dialog; an invalid colour is a
    // cancel. Tests put a chooser of their own here.
    using ColourChooser = std::function<QColor(const QColor& current)>;
    void setColourChooser(ColourChooser chooser) { m_chooseColour = std::move(chooser); }

private:
    // A stored colour, the button that chooses it and the preview elements that show it.
    struct ColourDesign {
        Setting value;
        QPushButton* button;
        QList<QFrame*> elements;
    };

    void chooseColour(const ColourDesign& design);
    void restoreDefaultColours();
    void paint(const ColourDesign& design, const QColor& colour);
    bool granted() const;

    std::unique_ptr<Ui::ReportsPage> m_ui;
    Session* m_session = nullptr;
    QList<ColourDesign> m_colours;
    ColourChooser m_chooseColour;
};

} // namespace Reports
