#pragma once

#include <QString>

namespace DbSetup {

// After the database step of an installation: the daily login of the
// settings just written (DBType, DBIP, SQLUser, SQLPass) connects to the
// product database and reads tblusers, as every program of the suite will.
// False, with *error naming the login and the server's reason (never the
// password), when it cannot.
bool CheckDailyLogin(QString* error);

} // namespace DbSetup
