// Framework databases a test writes into its temporary resource tree: each is read afresh on its
// next request, and the databases forget every one of them when the test ends. Test thread only.
#pragma once

#include <string>
#include <vector>

#include "data-man.h"
#include "temp-tree.h"

class WrittenDatabases {
  public:
    explicit WrittenDatabases(const TempTree &tree) : tree_(tree) {}
    ~WrittenDatabases() {
        for (const std::string &name : written_)
            g_DataMan.UnloadDatabase(name.c_str());
    }
    WrittenDatabases(const WrittenDatabases &) = delete;
    WrittenDatabases &operator=(const WrittenDatabases &) = delete;

    // A database at res://<relative> holding the arrays.
    bool Write(const std::string &relative, const std::string &arrays) {
        g_DataMan.UnloadDatabase(relative.c_str());
        written_.push_back(relative);
        return tree_.WriteRes(relative, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                                        "<root>\n" +
                                            arrays + "</root>\n");
    }

  private:
    const TempTree &tree_;
    std::vector<std::string> written_;
};
