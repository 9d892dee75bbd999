#pragma once

#include "reports/quarters/run/QuartersRun.h"
#include "support/PlantFixture.h"

// The window's filters for the fixture plant's slaughter day on its line,
// base date two days later: the run most report tests print.
inline r120::quarters::FilterPanel busiestDayPanel()
{
    r120::quarters::FilterPanel p;
    p.linhaProducao = PlantFixture::Line;
    p.dataAbate = PlantFixture::Day;
    p.dataBase = PlantFixture::Day + 2;
    return p;
}
