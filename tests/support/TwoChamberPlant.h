#pragma once

#include "support/PlantFixture.h"

#include <QList>

// The small plant the end-to-end suites load the library against, on top of
// PlantFixture: company 1 with chambers 11 (id 1) and 12 (id 2)
// opened for the slaughter day, and a carcass of lot 1 in each with its six
// quarters in stock:
//  - carcass 1, sequence 1, in chamber 11, classified EX, quarters 10 .. 15;
//  - carcass 2, sequence 2, in chamber 12, ear tag BR0002, quarters 20 .. 25.
// The user FIXTURE works for `companies`. A test adds its own rows after.
class TwoChamberPlant : public PlantFixture
{
public:
    explicit TwoChamberPlant(const QList<int> &companies = {1})
    {
        const Account a = fixtureAccount();
        r120::devdb::Accounts::setUser(path(), a.user, a.password, companies);
        chamber(1, 11);
        chamber(2, 12);
        opening(1, 1, Day + 0.25, Day + 0.75, 1);
        opening(2, 2, Day + 0.3, Day + 0.8, 0);
        typing(1);
        add(Carcass(1).sequencia(1).chamber(1).typing(1).resultado("EX"));
        sixQuarters(1, 10);
        add(Carcass(2).sequencia(2).chamber(2).typing(1).brinco("BR0002"));
        sixQuarters(2, 20);
    }
};
