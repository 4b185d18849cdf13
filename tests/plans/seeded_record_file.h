#pragma once
// A test with a record file of its own, written from the seed and open in m_store; the folder goes
// with everything in it afterwards.

#include "../store/temp_folder.h"
#include "store/seed_image.h"
#include "store/table_store.h"

#include <gtest/gtest.h>

#include <string>

namespace ql {

class SeededRecordFile : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(writeSeedFile(path(), error)) << error;
        ASSERT_TRUE(m_store.open(path())) << m_store.lastError();
    }
    std::string path() const { return m_folder.file("planbook.ini"); }

    testing::TempFolder m_folder;
    TableStore m_store; // closed before the folder goes
};

} // namespace ql
