#pragma once

#include "reports/costing/CallCostingsService.h"

#include <QList>
#include <QWidget>

#include <memory>

namespace Ui {
class Form17;
}

namespace Reports {

class LabelEdit;
struct Session;

// The call costings window: the tariff (a rate in pence per prefix of
// dialled numbers), the standard rate and the billing unit. Rates are
// edited in the list in place, added one at a time or appended from a
// .costing file; nothing is stored until Save. Closing brings back the
// options window. Its controls are laid out in Form17.ui.
class Form17 : public QWidget {
    Q_OBJECT
public:
    static inline const QString NotPermitted = QStringLiteral("You do not have the right to edit call costings.");
    // The right "Options > Call Costings".
    static inline const QString NotReadNotSaved = QStringLiteral(
        "The call costings were not saved: they could not be read when this window opened, so the stored rates, "
        "the standard cost and the billing option are left as they are. Close this window and open it again to "
        "read them.");

    explicit Form17(Session& session, QWidget* parent = nullptr);
    ~Form17() override;

    // The list's rows as the window holds them.
    QList<CostingRow> listedRows() const;
    // Appends the rows of a tariff file (Populate From File after the file
    // is chosen) and says so; a file that cannot be read is named.
    void populateFromFile(const QString& path);

private:
    void loadTariff();
    void appendRow(const CostingRow& row);
    void save();
    void chooseFile();
    void createNew();
    void add();
    void removeSelected();

    Session& m_session;
    const bool m_permitted;
    // Save stores the list only where it shows the stored tariff.
    bool m_tariffRead = false;
    std::unique_ptr<Ui::Form17> m_ui;
    LabelEdit* m_editor;
};

} // namespace Reports
