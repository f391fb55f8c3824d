#pragma once

#include "usershops/usershop.h"

#include <QList>

namespace UserShops {

// The shops people buy from today, shipped with the program as a data file: each with the
// place where the form of its search address is documented and the day it was last checked.
// The user adds any of them to their own shops; the list itself never changes their rows.
QList<UserShop> currentShops();

} // namespace UserShops
