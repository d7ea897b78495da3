// A menu of checkable items, one checked at a time, made from one of the
// core's lists of choices (each item has its `text`).
#pragma once

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <array>
#include <cstddef>

#include "ui/QtText.h"

namespace vorlan {

// Adds an item to `menu` for each of `items`, the items in one group, into
// `actions`.
template <std::size_t N, typename Item>
void AddChoiceItems(QMenu& menu, const Item (&items)[N], std::array<QAction*, N>& actions) {
    auto* group = new QActionGroup(&menu);
    for (std::size_t i = 0; i < N; ++i) {
        QAction* action = menu.addAction(ToQString(items[i].text));
        action->setCheckable(true);
        group->addAction(action);
        actions[i] = action;
    }
}

// Checks the item for which `isChosen(item)` holds.
template <std::size_t N, typename Item, typename IsChosen>
void CheckChoice(const Item (&items)[N], const std::array<QAction*, N>& actions,
                 IsChosen isChosen) {
    for (std::size_t i = 0; i < N; ++i) {
        if (actions[i] != nullptr) {
            actions[i]->setChecked(isChosen(items[i]));
        }
    }
}

}  // namespace vorlan
