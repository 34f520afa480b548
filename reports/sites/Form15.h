#pragma once

#include "reports/sites/FieldLayoutEditor.h"
#include "reports/sites/ImporterSettings.h"

#include <QString>
#include <QWidget>

#include <array>
#include <memory>

namespace Ui {
class Form15;
}
class QLabel;
class QLineEdit;

namespace Reports {

class FieldMarker;
struct Session;

// The custom mappings window: fixed-column layouts of raw lines mapped on
// sample lines of a site (FieldLayoutEditor), and the importer settings
// panel (ImporterSettings). Closing it brings back the options window.
// Its controls are laid out in Form15.ui.
class Form15 : public QWidget {
    Q_OBJECT
public:
    static inline const QString NotPermitted =
        QStringLiteral("You do not have the right to edit custom mappings.");
    // The right "Options > Custom Mappings".

    explicit Form15(Session& session, QWidget* parent = nullptr);
    ~Form15() override;

    const FieldLayoutEditor& editor() const { return m_editor; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wireMappingArea();
    void wireImporterPanel();
    void load();
    // The stored layouts read afresh; where they cannot be, "Create New" alone.
    FieldLayoutEditor::Result loadList();

    // Handlers of the mapping editor.
    void listClicked();
    void loadFieldMapping();
    void deleteLayout();
    void getData();
    void nextLine();
    void previousLine();
    void mapSelectionToField();
    void resetFields();
    void saveFieldMapping();
    // Handlers of the importer panel.
    void showImporterPanel();
    void saveImporterSettings();

    // Shows the editor's state in the controls.
    void showEditor();
    void enableEditor();
    // Shows a handler's failure; true when it was done.
    bool report(const FieldLayoutEditor::Result& result);
    QString selectedItem() const;

    Session& m_session;
    bool m_permitted;
    FieldLayoutEditor m_editor;

    std::unique_ptr<Ui::Form15> m_ui;
    // The fifteen fields' controls, in field order.
    std::array<QLabel*, FieldLayoutEditor::FieldCount> m_labels{};
    std::array<QLineEdit*, FieldLayoutEditor::FieldCount> m_starts{};
    std::array<QLineEdit*, FieldLayoutEditor::FieldCount> m_finishes{};
    std::array<FieldMarker*, FieldLayoutEditor::FieldCount> m_markers{};
    // The importer's column boxes, in the order of its keys.
    std::array<QLineEdit*, ImporterSettings::KeyCount> m_columns{};
};

} // namespace Reports
