#pragma once
// A header for the check of cmake/CheckModelWriters.cmake: the lines the check must report say so.

#include <string>
#include <vector>

class PropertyManager;
using ItemList = std::vector<int>;

class Widget {
    ItemList& Hidden(); // private: no caller reaches it

public:
    static Widget& Instance();
    const ItemList& Items() const;
    ItemList& Items(); // reported: line 16
    PropertyManager& Animation();
    std::string* Label() const; // reported: line 18
    Widget& operator=(const Widget&);

    struct Part {
        int& Value(); // reported: line 22
    };

protected:
    ItemList& Guarded();

private:
    ItemList& Raw();
};
