#pragma once

#include "reports/costing/CostMapService.h"

#include <QList>
#include <QWidget>

class LabelEdit;
class QGroupBox;
class QPushButton;
class QTreeWidget;
struct Session;

// The call cost mappings window: a charge class for each area code, edited
// in the list in place and stored in tblcostmap by Save. No window opens
// it. Closing brings back the options window.
class Form19 : public QWidget {
    Q_OBJECT
public:
    static inline const QString NotPermitted =
        QStringLiteral("You do not have the right to edit call cost mappings.");
    // The right "Options > Call Cost Mappings".
    static constexpr int CostMappingsRight = 28;

    explicit Form19(Session& session, QWidget* parent = nullptr);

    // The list's rows as the window holds them.
    QList<CostMapRow> listedRows() const;

private:
    void appendRow(const CostMapRow& row);
    void save();
    void populateFromDb();
    void setBusy(bool busy);

    const bool m_permitted;
    QTreeWidget* m_listView1;
    QGroupBox* m_frame2;
    QList<QPushButton*> m_buttons;
    LabelEdit* m_editor;
};
