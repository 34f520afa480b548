#pragma once

#include "reports/costing/CostMapService.h"

#include <QList>
#include <QWidget>

#include <memory>

namespace Ui {
class Form19;
}
class QPushButton;

namespace Reports {

class LabelEdit;
struct Session;

// The call cost mappings window: a charge class for each area code, edited
// in the list in place and stored in tblcostmap by Save. No window opens
// it. Closing brings back the options window. Its controls are laid out in
// Form19.ui.
class Form19 : public QWidget {
    Q_OBJECT
public:
    static inline const QString NotPermitted =
        QStringLiteral("You do not have the right to edit call cost mappings.");
    // The right "Options > Call Cost Mappings".
    static inline const QString NotReadNotSaved = QStringLiteral(
        "The cost map was not saved: it could not be read when this window opened, so the stored map is left as "
        "it is. Close this window and open it again to read it.");

    explicit Form19(Session& session, QWidget* parent = nullptr);
    ~Form19() override;

    // The list's rows as the window holds them.
    QList<CostMapRow> listedRows() const;

private:
    void appendRow(const CostMapRow& row);
    void save();
    void populateFromDb();
    void setBusy(bool busy);

    const bool m_permitted;
    // Save stores the list only where it shows the stored map.
    bool m_mapRead = false;
    std::unique_ptr<Ui::Form19> m_ui;
    QList<QPushButton*> m_buttons;
    LabelEdit* m_editor;
};

} // namespace Reports
