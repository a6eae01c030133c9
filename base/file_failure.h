#pragma once

#include <QString>

// Why a file could not be read or written, told to the user.
namespace FileFailure {

// The cause behind `errorNumber` (errno as the failing call left it): the common ones in Chinese
// (file missing, no permission, disk full, read-only disk, name too long, a folder, file too
// large), the system's own description for the rest.
[[nodiscard]] QString reason(int errorNumber);

} // namespace FileFailure
