#pragma once

#include <QString>

#include <optional>

// A member name as a path below a folder: "\" is read as "/", and the name
// must stay below the folder. Refused (nothing, with *why set): an empty
// name, an absolute name, a drive prefix ("C:"), a ".." component and an
// empty component ("a//b", a trailing "/"). The result joins the
// components with "/".
std::optional<QString> memberPath(const QString& name, QString* why = nullptr);
