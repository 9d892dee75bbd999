#pragma once

#include "platform/db/Driver.h"

#include <memory>

namespace r120::db::sqlite {

// Opens the embedded development database: `folder` holds one SQLite file
// per schema, attached under the schema's name.
std::unique_ptr<DriverSession> openSession(const QString &folder, const ConnectSettings &settings);

} // namespace r120::db::sqlite
