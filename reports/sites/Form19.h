#pragma once

#include "reports/sites/CostMapService.h"

#include <QList>
#include <QWidget>

class LabelEdit;
class QGroupBox;
class QPushButton;
class QTreeWidget;

// The call cost mappings window: a charge class for each area code, edited
// in the list in place and stored in tblcostmap by Save. No window opens
// it. Closing brings back the options window.
class Form19 : public QWidget {
    Q_OBJECT
public:
    explicit Form19(QWidget* parent = nullptr);

    // The list's rows as the window holds them.
    QList<CostMapRow> listedRows() const;

private:
    void appendRow(const CostMapRow& row);
    void save();
    void populateFromDb();
    void setBusy(bool busy);

    QTreeWidget* m_listView1;
    QGroupBox* m_frame2;
    QList<QPushButton*> m_buttons;
    LabelEdit* m_editor;
};
