/*
 * Turns an errno value into words for the user with a single switch, leaving numbers it does not
 * list to the standard library's generic category.
 */
#include "base/file_failure.h"

#include <cerrno>
#include <system_error>

QString FileFailure::reason(int errorNumber)
{
    switch (errorNumber) {
    case ENOENT:
        return QStringLiteral("文件不存在");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有权限");
    case ENOSPC:
#ifdef EDQUOT
    // A used-up quota reads as a full disk; not every platform defines it.
    case EDQUOT:
#endif
        return QStringLiteral("磁盘空间不足");
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case ENAMETOOLONG:
        return QStringLiteral("文件名过长");
    case EISDIR:
        return QStringLiteral("这是一个文件夹");
    case EFBIG:
        return QStringLiteral("文件过大");
    default:
        return QString::fromStdString(std::generic_category().message(errorNumber));
    }
}
