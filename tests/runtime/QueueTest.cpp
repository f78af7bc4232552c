/*
 * Checks a queue made of rows, a record buffer and a pointer to the current row. ADD copies the
 * buffer into a new row, GET copies a row back by number or by key, and PUT writes the buffer over
 * the current row. Failures are told by the return value and by an error code kept per thread. The
 * tests mostly put a value in the buffer that differs from the rows, so that an unwanted copy
 * would show.
 */
#include "runtime/Queue.h"

#include <gtest/gtest.h>

#include <thread>

using namespace rt;

namespace {

struct Row {
    FixedString<10> NAME;
    int32_t COUNT = 0;
    FixedString<4> CODE;
    // The order in this tuple gives the field numbers used through QueueBase: 1 is NAME, 2 is
    // COUNT, 3 is CODE.
    static constexpr auto fields = std::make_tuple(&Row::NAME, &Row::COUNT, &Row::CODE);
};

// The queue as rows "NAME/COUNT/CODE", clipped, for compact checks.
std::string dump(const Queue<Row>& q)
{
    std::string out;
    // Rows are numbered from 1, so the loop includes RECORDS(q) itself. An empty queue gives an
    // empty string.
    for (long i = 1; i <= RECORDS(q); ++i) {
        const Row& r = q.row(i);
        if (!out.empty())
            out += ' ';
        out += std::string(r.NAME.clipped()) + '/' + std::to_string(r.COUNT) + '/' + std::string(r.CODE.clipped());
    }
    return out;
}

}

TEST(Queue, StartsEmptyWithAClearBuffer)
{
    Queue<Row> q;
    EXPECT_EQ(RECORDS(q), 0);
    EXPECT_EQ(POINTER(q), 0);
    EXPECT_EQ(q.NAME.view(), "          ");
    EXPECT_EQ(q.COUNT, 0);
}

TEST(Queue, UnwrittenFieldsAreCarriedByTheBuffer)
{
    Queue<Row> q;
    q.NAME = "uno";
    q.COUNT = 1;
    q.CODE = "A";
    ADD(q);
    q.NAME = "dos"; // COUNT and CODE keep what the buffer held
    ADD(q);
    q.COUNT = 3;
    ADD(q);
    EXPECT_EQ(dump(q), "uno/1/A dos/1/A dos/3/A");
    // ADD leaves the pointer on the row it has just added.
    EXPECT_EQ(POINTER(q), 3);
    EXPECT_EQ(ERRORCODE(), 0);
}

TEST(Queue, GetCopiesARowAndMovesThePointer)
{
    Queue<Row> q;
    for (int i = 1; i <= 3; ++i) {
        // Row i holds i letters and i * 10, so row 2 is "xx" with 20 and cannot be taken for a
        // neighbour.
        q.NAME = std::string(i, 'x');
        q.COUNT = i * 10;
        ADD(q);
    }
    EXPECT_TRUE(GET(q, 2));
    EXPECT_EQ(ERRORCODE(), 0);
    EXPECT_EQ(q.NAME, "xx");
    EXPECT_EQ(q.COUNT, 20);
    EXPECT_EQ(POINTER(q), 2);
}

TEST(Queue, FailedGetLeavesBufferAndSetsErrorCode)
{
    Queue<Row> q;
    q.NAME = "solo";
    q.COUNT = 5;
    ADD(q);
    // Makes the buffer differ from the only row, so that a failed GET that copied anything would
    // be noticed.
    q.NAME = "buffer";
    q.COUNT = 77;
    // With one row, 0 and -1 lie before the valid range, 2 just after it and 100 far beyond.
    for (long n : { 0L, 2L, -1L, 100L }) {
        // Reset in each round, so that the code checked below comes from this GET and not from the
        // one before.
        setErrorCode(0);
        EXPECT_FALSE(GET(q, n)) << n;
        EXPECT_EQ(ERRORCODE(), ErrorCodes::RecordNotAvailable) << n;
        EXPECT_FALSE(ERROR().empty());
        EXPECT_EQ(q.NAME, "buffer");
        EXPECT_EQ(q.COUNT, 77);
        EXPECT_EQ(POINTER(q), 1);
    }
    // A GET that succeeds also clears the error code and text left by the failed ones.
    EXPECT_TRUE(GET(q, 1));
    EXPECT_EQ(ERRORCODE(), 0);
    EXPECT_TRUE(ERROR().empty());
}

TEST(Queue, GetByKeyFindsTheFirstRowWithTheBuffersKey)
{
    Queue<Row> q;
    const std::pair<const char*, int> rows[] = { { "ana", 1 }, { "luis", 2 }, { "ana", 3 } };
    for (auto [name, count] : rows) {
        q.NAME = name;
        q.COUNT = count;
        ADD(q);
    }
    q.NAME = "luis";
    // Zeroed so that the 2 checked below can only have come from the row found.
    q.COUNT = 0;
    EXPECT_TRUE(GET(q, &Row::NAME));
    EXPECT_EQ(q.COUNT, 2);
    EXPECT_EQ(POINTER(q), 2);

    q.NAME = "ana      "; // trailing blanks do not count
    // Rows 1 and 3 both hold "ana"; the search gives row 1 although the pointer stands on row 2.
    EXPECT_TRUE(GET(q, &Row::NAME));
    EXPECT_EQ(q.COUNT, 1);

    q.COUNT = 3;
    // Any field can be the key. Only COUNT is compared here, and the 3 is found in row 3.
    EXPECT_TRUE(GET(q, &Row::COUNT));
    EXPECT_EQ(POINTER(q), 3);

    q.NAME = "pedro";
    q.COUNT = 99;
    EXPECT_FALSE(GET(q, &Row::NAME));
    EXPECT_EQ(ERRORCODE(), ErrorCodes::EntryNotFound);
    EXPECT_EQ(q.NAME, "pedro");
    EXPECT_EQ(q.COUNT, 99);
    EXPECT_EQ(POINTER(q), 3);
}

TEST(Queue, PutWritesTheBufferOverTheCurrentRow)
{
    Queue<Row> q;
    // A new queue has no current row for PUT to write to.
    EXPECT_FALSE(PUT(q));
    EXPECT_NE(ERRORCODE(), 0);

    for (const char* name : { "a", "b", "c" }) {
        q.NAME = name;
        ADD(q);
    }
    // Loads row 2 into the buffer, so PUT below keeps its NAME "b" while COUNT and CODE change.
    ASSERT_TRUE(GET(q, 2));
    q.COUNT = -4;
    q.CODE = "ZZ";
    EXPECT_TRUE(PUT(q));
    EXPECT_EQ(ERRORCODE(), 0);
    EXPECT_EQ(dump(q), "a/0/ b/-4/ZZ c/0/");
    EXPECT_EQ(RECORDS(q), 3);
}

TEST(Queue, FreeEmptiesAndClearBlanksTheBuffer)
{
    Queue<Row> q;
    q.NAME = "x";
    q.COUNT = 9;
    q.CODE = "abcd";
    ADD(q);
    ADD(q);
    FREE(q);
    EXPECT_EQ(RECORDS(q), 0);
    EXPECT_EQ(POINTER(q), 0);
    EXPECT_EQ(ERRORCODE(), 0);
    // FREE has set the pointer back to 0, so PUT has no row to write.
    EXPECT_FALSE(PUT(q));
    EXPECT_EQ(q.NAME, "x"); // FREE leaves the buffer alone
    CLEAR(q.buffer());
    EXPECT_EQ(q.NAME.view(), "          ");
    EXPECT_EQ(q.CODE.view(), "    ");
    EXPECT_EQ(q.COUNT, 0);
}

TEST(Queue, ListsReadFieldsByNumber)
{
    Queue<Row> q;
    q.NAME = "fila";
    q.COUNT = 12;
    q.CODE = "Q";
    ADD(q);
    // Through the base class the fields are read without knowing the Row type.
    const QueueBase& base = q;
    EXPECT_EQ(base.fieldCount(), 3u);
    EXPECT_TRUE(base.field(1, 1).isText);
    // Text comes with its padding: "fila" and six blanks fill the ten bytes.
    EXPECT_EQ(base.field(1, 1).text, "fila      ");
    EXPECT_FALSE(base.field(1, 2).isText);
    EXPECT_EQ(base.field(1, 2).number, 12);
    EXPECT_EQ(base.field(1, 3).text, "Q   ");
    // Row 2 does not exist. The answer is a plain number 0, even though field 1 is a text field.
    EXPECT_EQ(base.field(2, 1).number, 0);
    EXPECT_FALSE(base.field(2, 1).isText);
}

TEST(ErrorCode, BelongsToTheCallingThread)
{
    setErrorCode(ErrorCodes::EntryNotFound);
    int seen = -1;
    std::thread other([&] {
        // A new thread starts with code 0, whatever its creator has set; the -1 above shows that
        // this line ran.
        seen = ERRORCODE();
        setErrorCode(ErrorCodes::RecordNotAvailable);
    });
    other.join();
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(ERRORCODE(), ErrorCodes::EntryNotFound);
}
