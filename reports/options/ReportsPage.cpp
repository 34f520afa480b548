/*
 * Sets up the Reports tab's miniature report, ties each colour button to the preview frames that
 * show its colour, and wires the buttons that open Form16 and Form3. m_colours is the one list
 * that showColours, colours, chooseColour, restoreDefaultColours and paint all walk. The preview
 * frames' window colour is the only place a chosen colour is held, so colours() reads it back from
 * the first frame of each design. setSession must come before any handler runs, since the handlers
 * dereference m_session.
 */
#include "reports/options/ReportsPage.h"

#include "ui_ReportsPage.h"

#include "reports/common/Artwork.h"
#include "reports/common/Navigation.h"
#include "reports/common/Session.h"
#include "reports/options/ReportColours.h"
#include "reports/reports/Form3.h"
#include "reports/scheduled/Form16.h"
#include "shared/Rights.h"

namespace Reports {

ReportsPage::ReportsPage(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ReportsPage>())
{
    m_ui->setupUi(this);
    const Ui::ReportsPage& ui = *m_ui;
    // The miniature report: a white page with the logo, its elements white
    // until the colours are shown, two grey column rules.
    Artwork::setBackground(ui.Shape1, Qt::white);
    ui.Image6->setPixmap(Artwork::productBanner(120, 32, Qt::white, QColor(0, 0, 128)));
    // The detail colour spans the 18 divide lines, the same Line4 to Line21 that divideLines
    // names.
    m_colours = {
        {Setting::ReportTitleColour, ui.Command38, {ui.Shape2}},
        {Setting::ReportHeadingColour, ui.Command39, {ui.Line2}},
        {Setting::ReportDetailColour, ui.Command40, {ui.Line4, ui.Line5, ui.Line6, ui.Line7, ui.Line8, ui.Line9, ui.Line10, ui.Line11, ui.Line12, ui.Line13, ui.Line14, ui.Line15, ui.Line16, ui.Line17, ui.Line18, ui.Line19, ui.Line20, ui.Line21}},
        {Setting::ReportBorderColour, ui.Command41, {ui.Line3}},
    };
    for (const ColourDesign& design : std::as_const(m_colours)) {
        for (QFrame* element : design.elements)
            Artwork::setBackground(element, Qt::white);
        // The lambda holds its own copy of the design, so the handler keeps its button and frames.
        connect(design.button, &QPushButton::clicked, this, [this, design] { chooseColour(design); });
    }
    for (QFrame* rule : {ui.Line22, ui.Line23})
        Artwork::setBackground(rule, QColor(200, 200, 200));

    // The default chooser runs the page's own CommonDialog2 modally; a rejected dialog returns an
    // invalid QColor, which applies() treats as a cancel.
    m_chooseColour = [this](const QColor& current) {
        QColorDialog* dialog = m_ui->CommonDialog2;
        dialog->setWindowTitle(QStringLiteral("Select Colour"));
        dialog->setCurrentColor(current);
        return dialog->exec() == QDialog::Accepted ? dialog->selectedColor() : QColor();
    };
    connect(ui.Command37, &QPushButton::clicked, this, &ReportsPage::restoreDefaultColours);
    connect(ui.Command44, &QPushButton::clicked, this, [this] {
        // Nothing happens without ScheduledReports; controls() also pairs this button with that
        // right.
        if (!m_session->AccessRights.HasRight(Right::ScheduledReports))
            return;
        // The options window is hidden, not closed, before the next window opens.
        window()->hide();
        showWindow<Form16>(*m_session);
    });
    connect(ui.Command52, &QPushButton::clicked, this, [this] {
        window()->hide();
        showWindow<Form3>(*m_session);
    });
}

ReportsPage::~ReportsPage() = default;

void ReportsPage::setSession(Session& session)
{
    m_session = &session;
}

OptionsControls ReportsPage::controls() const
{
    // Built once and shared by every page. The three option buttons share ReportAlign, and each
    // row's code is what its button stands for, matching the codes of ReportAlign's Choice row.
    static const QList<SettingRow<Ui::ReportsPage>> settings = {
        {&Ui::ReportsPage::Option1, Setting::ReportAlign, "L"},
        {&Ui::ReportsPage::Option3, Setting::ReportAlign, "R"},
        {&Ui::ReportsPage::Option2, Setting::ReportAlign, "C"},
    };
    static const QList<RightRow<Ui::ReportsPage>> rights = {
        {&Ui::ReportsPage::Command44, Right::ScheduledReports},
        {&Ui::ReportsPage::Command37, Right::ReportDesign},
        {&Ui::ReportsPage::Command38, Right::ReportDesign},
        {&Ui::ReportsPage::Command39, Right::ReportDesign},
        {&Ui::ReportsPage::Command40, Right::ReportDesign},
        {&Ui::ReportsPage::Command41, Right::ReportDesign},
    };
    // No control is locked on this page, hence the empty list.
    return bindControls(*m_ui, settings, rights, {});
}

bool ReportsPage::granted() const
{
    // Dereferences m_session, so setSession must come first.
    return m_session->AccessRights.HasRight(Right::ReportDesign);
}

void ReportsPage::showColours(const QMap<Setting, QColor>& colours)
{
    for (const ColourDesign& design : std::as_const(m_colours)) {
        // A design missing from the map keeps its current colour.
        if (colours.contains(design.value))
            paint(design, colours.value(design.value));
    }
}

QMap<Setting, QColor> ReportsPage::colours() const
{
    QMap<Setting, QColor> shown;
    for (const ColourDesign& design : m_colours)
        shown[design.value] = design.elements.first()->palette().color(QPalette::Window);
    return shown;
}

void ReportsPage::chooseColour(const ColourDesign& design)
{
    if (!granted())
        return;
    // The dialog opens on the colour that the design's first frame shows now.
    const QColor picked = m_chooseColour(design.elements.first()->palette().color(QPalette::Window));
    // A cancelled pick or black leaves the preview as it was.
    if (ReportColours::applies(picked))
        paint(design, picked);
}

void ReportsPage::restoreDefaultColours()
{
    if (!granted())
        return;
    for (const ColourDesign& design : std::as_const(m_colours))
        paint(design, ReportColours::defaultColour(design.value));
}

void ReportsPage::paint(const ColourDesign& design, const QColor& colour)
{
    // Painting every frame keeps them all one colour, so reading the first frame is enough.
    for (QFrame* element : design.elements)
        Artwork::setBackground(element, colour);
}

} // namespace Reports
