#pragma once

// Helpers for lists of object pointers.

#include <QList>
#include <QString>

#include <utility>

namespace qv {

// A string list with an object attached to every string.
template <class T> using TStringObjectList = QList<std::pair<QString, T*>>;

// Frees every object of a pointer list and sets its slot to null; the count stays.
template <class T> void FreeListObjects(QList<T*>* list) {
    if (list == nullptr) return;
    for (T*& item : *list) {
        delete item;
        item = nullptr;
    }
}

// Frees every object attached to a string list and sets the attachment to null.
template <class T> void FreeStringListObjects(TStringObjectList<T>* list) {
    if (list == nullptr) return;
    for (auto& entry : *list) {
        delete entry.second;
        entry.second = nullptr;
    }
}

// Stable in-place insertion sort. compare(a, b) returns a negative value when a sorts before
// b, zero when they are equal, positive otherwise.
template <class T, class Compare> void InsertionSortList(QList<T>& list, Compare compare) {
    for (qsizetype i = 1; i < list.size(); ++i) {
        if (compare(list[i], list[i - 1]) >= 0) continue;
        T taken = std::move(list[i]);
        qsizetype j = i;
        while (j > 0 && compare(list[j - 1], taken) > 0) {
            list[j] = std::move(list[j - 1]);
            --j;
        }
        list[j] = std::move(taken);
    }
}

} // namespace qv
