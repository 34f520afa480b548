#pragma once

#include "reports/reports/CustomReportDefinition.h"
#include "reports/reports/CustomReportsDesigner.h"
#include "reports/reports/Form10.h"
#include "support/ReportsWindows.h"
#include "support/ScopedEnv.h"

#include <QListWidget>
#include <QTemporaryDir>

namespace Reports {

// Tests of the custom report designer: the session's reports location is
// the test's folder (definitions in its "Reports"), work files go to a
// runtime folder of the test's own.
//
//   class Designer : public CustomReportsWindowTest<NoServerWindowTest> {};
//   Form10* window = open(QString(42, '1'));
//   choose(window, "Sales");
template <class Base>
class CustomReportsWindowTest : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        this->m_session.ReportsLocation = this->folder();
        this->m_session.LoggedInUser = "Administrator";
    }

    QString reportsFolder() const { return CustomReportFiles::folder(this->folder()); }

    // A definition file saved as the designer saves it.
    void writeDefinition(const QString& name, const DesignerValues& values) const
    {
        QString error;
        ASSERT_TRUE(CustomReportFiles::save(reportsFolder(), name, CustomReportsDesigner::definitionOf(values), &error))
            << error.toStdString();
    }

    Form10* open(const QString& rights)
    {
        this->m_session.AccessRights = Rights(rights);
        return this->template showActive<Form10>();
    }

    // Clicks the report list's entry of that text (the last one of that text).
    static void choose(Form10* window, const QString& entry)
    {
        auto* list = window->findChild<QListWidget*>("List2");
        const auto found = list->findItems(entry, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << entry.toStdString();
        Base::clickEntry(list, found.last());
    }

    static QStringList entries(QWidget* window, const char* list)
    {
        QStringList texts;
        auto* widget = window->findChild<QListWidget*>(list);
        for (int i = 0; i < widget->count(); ++i)
            texts << widget->item(i)->text();
        return texts;
    }

    QTemporaryDir m_runtime;
    ScopedEnv m_runtimeEnv{"XDG_RUNTIME_DIR", m_runtime.path().toUtf8()};
};

} // namespace Reports
