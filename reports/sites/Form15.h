#pragma once

#include "reports/sites/FieldLayoutEditor.h"

#include <QString>
#include <QWidget>

#include <array>

class FieldMarker;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
struct Session;

// The custom mappings window: fixed-column layouts of raw lines mapped on
// sample lines of a site (FieldLayoutEditor), and the importer settings
// panel (ImporterSettings). Closing it brings back the options window.
class Form15 : public QWidget {
    Q_OBJECT
public:
    static inline const QString NotPermitted =
        QStringLiteral("You do not have the right to edit custom mappings.");
    // The right "Options > Custom Mappings".
    static constexpr int MappingsRight = 30;

    explicit Form15(Session& session, QWidget* parent = nullptr);

    const FieldLayoutEditor& editor() const { return m_editor; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMappingArea();
    void buildImporterPanel();
    void load();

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

    QTreeWidget* m_listView1 = nullptr;
    QPushButton* m_command7 = nullptr;
    QGroupBox* m_frame1 = nullptr;
    QLineEdit* m_text1 = nullptr;
    QLineEdit* m_text2 = nullptr;
    QComboBox* m_combo1 = nullptr;
    QPushButton* m_command2 = nullptr;
    QPushButton* m_command11 = nullptr;
    QPushButton* m_command12 = nullptr;
    QPushButton* m_command3 = nullptr;
    QPushButton* m_command5 = nullptr;
    QPushButton* m_command6 = nullptr;
    std::array<QLabel*, FieldLayoutEditor::FieldCount> m_labels{};
    std::array<QLineEdit*, FieldLayoutEditor::FieldCount> m_starts{};
    std::array<QLineEdit*, FieldLayoutEditor::FieldCount> m_finishes{};
    std::array<FieldMarker*, FieldLayoutEditor::FieldCount> m_markers{};

    QFrame* m_frame2 = nullptr;
    std::array<QLineEdit*, 15> m_columns{};
    QCheckBox* m_check1 = nullptr;
    QCheckBox* m_check2 = nullptr;
};
