#include "TestBodies_p.h"

#include "library/ExportBodies.h"
#include "library/ExportBoundary.h"
#include "library/Exports.h"

// Exports of the 64-bit test library beside the four of the host contract:
// bodies that return a value through the boundary, and what the bodies
// remember, for the C host's checks (boundary_host.c).

using r120::library::ExportBodies;
using r120::library::ExportBoundary;

extern "C" {

R120_EXPORT int r120t_add(int a, int b)
{
    return ExportBoundary::run("r120t_add", &ExportBodies::logFailure, [=] { return a + b; });
}

// Division in the library's floating-point state: a division by zero gives
// infinity even when the host unmasks that exception.
R120_EXPORT double r120t_divide(double a, double b)
{
    return ExportBoundary::run("r120t_divide", &ExportBodies::logFailure, [=] { return a / b; });
}

R120_EXPORT const char *r120t_last_settings()
{
    return testLastSettings();
}
R120_EXPORT double r120t_last_company()
{
    return testLastCompany();
}
R120_EXPORT int r120t_last_modal()
{
    return testLastModal();
}
R120_EXPORT int r120t_lib_exits()
{
    return testLibExits();
}
R120_EXPORT const char *r120t_last_log()
{
    return testLastLog();
}

} // extern "C"
