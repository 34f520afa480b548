#pragma once

#include "shared/Rights.h"
#include "shared/Settings.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QList>
#include <QRadioButton>
#include <QString>

#include <functional>
#include <type_traits>
#include <variant>

namespace Reports {

// A control of the options window that shows a stored setting: a box or a
// list shows the setting's text; a check box without a code stands for "1"
// (ticked) or "0"; an option button, or a check box with a code, stands for
// its code when ticked.
struct SettingControl {
    std::variant<QLineEdit*, QComboBox*, QAbstractButton*> control;
    Setting value;
    QString code;

    QWidget* widget() const
    {
        return std::visit([](auto* control) -> QWidget* { return control; }, control);
    }
};

// A control of the options window shown, or enabled, only for a right.
struct RightControl {
    enum class Effect {
        Shows,
        Enables
    };
    QWidget* control;
    Right::Position right;
    Effect effect = Effect::Shows;
};

// What a page of the options window binds: the controls of its settings,
// those its rights govern and those locked while the extension list is
// edited.
struct OptionsControls {
    QList<SettingControl> settings;
    QList<RightControl> rights;
    QList<QWidget*> locked;

    OptionsControls& operator+=(const OptionsControls& other)
    {
        settings += other.settings;
        rights += other.rights;
        locked += other.locked;
        return *this;
    }
};

// A page's typed tables, one row per control, reached through the page's
// Ui by member pointer, so a control the .ui lacks does not compile.

// Any control of a Ui.
template <class Ui>
class UiControl {
public:
    // Designer's Ui classes declare their controls in a base (Ui_Form2).
    template <class Widget, class Declaring>
    requires std::is_base_of_v<Declaring, Ui>
    UiControl(Widget* Declaring::*member)
        : m_reach([member](const Ui& ui) -> QWidget* { return ui.*member; })
    {
    }
    QWidget* in(const Ui& ui) const { return m_reach(ui); }

private:
    std::function<QWidget*(const Ui&)> m_reach;
};

// A control and the setting it shows ({&Ui::SiteDataPage::Text20, Setting::TimeOpen}).
template <class Ui>
struct SettingRow {
    std::variant<QLineEdit * Ui::*, QComboBox * Ui::*, QCheckBox * Ui::*, QRadioButton * Ui::*> control;
    Setting value;
    const char* code = "";
};

// A control and the right that shows (or enables) it.
template <class Ui>
struct RightRow {
    UiControl<Ui> control;
    Right::Position right;
    RightControl::Effect effect = RightControl::Effect::Shows;
};

// The page's tables resolved against its controls.
template <class Ui>
OptionsControls bindControls(const Ui& ui, const QList<SettingRow<Ui>>& settings, const QList<RightRow<Ui>>& rights,
                             const QList<UiControl<Ui>>& locked)
{
    OptionsControls controls;
    for (const SettingRow<Ui>& row : settings) {
        const auto control = std::visit(
            [&ui](auto member) -> decltype(SettingControl::control) { return ui.*member; }, row.control);
        controls.settings.append({control, row.value, QString::fromUtf8(row.code)});
    }
    for (const RightRow<Ui>& row : rights)
        controls.rights.append({row.control.in(ui), row.right, row.effect});
    for (const UiControl<Ui>& control : locked)
        controls.locked.append(control.in(ui));
    return controls;
}

} // namespace Reports
