/*
 * A gtest fixture for the setup wizard's pages, giving each test its own TestInstallation built
 * from secret name/value pairs. SetUp points the installation root at that folder, resets the
 * wizard's choices and exit status, and scripts message boxes. TearDown unloads each loaded form,
 * then drains deferred deletes before clearing the root.
 */
#pragma once

#include "dbsetup/wizard/WizardPage.h"
#include "dbsetup/wizard/WizardState.h"
#include "platform/MessageBox.h"
#include "platform/gui/Forms.h"
#include "support/TestInstallation.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace DbSetup {

// The setup wizard's pages in a test: an installation of its own, fresh
// answers, scripted message boxes; every page still open is closed after.
class WizardPagesTest : public ::testing::Test {
protected:
    explicit WizardPagesTest(const QList<QPair<QString, QString>>& secrets = DefaultSecrets)
        : m_install(secrets) { }

    static inline const QList<QPair<QString, QString>> DefaultSecrets = {
        {"DefaultSQLPass", "quilfern"}, {"Default3PTPass", "brindlow"}, {"DefaultAdminPass", "Adm1n-first"}, {"CipherKey", "Key+of;the-suite"}};

    void SetUp() override
    {
        setInstallationRoot(m_install.root());
        wizardChoices() = SetupChoices{};
        resetWizardExitStatus();
        // An empty handler, so unloading the last form in TearDown runs nothing further.
        Forms::setLastUnloadedHandler([] {});
        MessageBox::setMode(MessageBox::Mode::Scripted);
        MessageBox::clearScript();
    }

    void TearDown() override
    {
        for (const QString& name : Forms::loaded()) {
            // Forcing the answer to true keeps a page that would refuse or ask from blocking its
            // unload.
            Forms::setQueryUnload(Forms::find(name), [] { return true; });
            Forms::Unload(name);
        }
        settle();
        setInstallationRoot({});
    }

    // Lets deleted pages go and shown ones paint.
    static void settle()
    {
        QCoreApplication::processEvents();
        // processEvents alone does not deliver deleteLater deletions outside an event loop, so
        // they are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <class T>
    T* page() const
    {
        return Forms::loadedForm<T>();
    }

    static void click(QWidget* page, const char* name)
    {
        auto* button = page->findChild<QAbstractButton*>(QLatin1String(name));
        // On a missing button this ASSERT returns only from click, not from the calling test.
        ASSERT_NE(button, nullptr) << name;
        button->click();
        settle();
    }

    TestInstallation m_install;
};

} // namespace DbSetup
