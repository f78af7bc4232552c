#pragma once

// Queues with one record buffer.
//
// A record type is a plain struct whose fields are listed in order by a
// static `fields` tuple of member pointers:
//
//     struct Row {
//         rt::FixedString<20> NAME;
//         int32_t COUNT = 0;
//         static constexpr auto fields = std::make_tuple(&Row::NAME, &Row::COUNT);
//     };
//     rt::Queue<Row> Q;
//
// The queue *is* its record buffer: Q.NAME is the buffer's field. A row is
// composed by writing fields of the buffer and appended with ADD(Q); GET
// copies a row into the buffer. A field that is not written keeps what the
// buffer held before. Rows are numbered from 1; 0 means no row. A failed
// GET or PUT leaves the buffer as it was and sets a non-zero ERRORCODE().
//
// A queue belongs to one thread and takes no lock. Windows draw it through
// QueueBase, which reads fields by number (1 = first field); a tree list
// writes back the sign of a row's level the same way, when the user opens
// or closes that row's branch.

#include "ErrorCode.h"
#include "Export.h"
#include "FixedString.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace rt {

// One field of a row, as a list reads it.
struct FieldValue {
    bool isText = false;
    long number = 0;
    std::string_view text; // Windows-1252, full length

    static FieldValue ofNumber(long n) { return { false, n, {} }; }
    static FieldValue ofText(std::string_view t) { return { true, 0, t }; }
};

class RT_API QueueBase {
public:
    virtual ~QueueBase();
    virtual std::size_t records() const = 0;
    virtual std::size_t fieldCount() const = 0;
    // Field `fieldNo` (from 1) of row `row` (from 1); a number 0 when out of range.
    virtual FieldValue field(std::size_t row, std::size_t fieldNo) const = 0;
    // Writes number field `fieldNo` of row `row` in place, leaving the record
    // buffer and the current position alone; false when there is no such row
    // or the field is text.
    virtual bool setNumber(std::size_t row, std::size_t fieldNo, long value) = 0;
    std::size_t pointer() const { return m_pointer; }

protected:
    std::size_t m_pointer = 0;
};

namespace detail {

template <class T>
struct IsFixedString : std::false_type {
};
template <std::size_t N>
struct IsFixedString<FixedString<N>> : std::true_type {
};

template <class T>
void clearField(T& f)
{
    if constexpr (IsFixedString<T>::value)
        f = std::string_view {};
    else
        f = T {};
}

template <class T>
FieldValue readField(const T& f)
{
    if constexpr (IsFixedString<T>::value)
        return FieldValue::ofText(f.view());
    else
        return FieldValue::ofNumber(static_cast<long>(f));
}

template <class T>
bool writeNumber(T& f, long value)
{
    if constexpr (IsFixedString<T>::value) {
        return false;
    } else {
        f = static_cast<T>(value);
        return true;
    }
}

}

// CLEAR of a record: every number 0, every string all blanks.
template <class R>
void CLEAR(R& record)
{
    std::apply([&](auto... member) { (detail::clearField(record.*member), ...); }, R::fields);
}

template <class R>
class Queue : public R, public QueueBase {
public:
    using Record = R;

    Queue() { CLEAR(buffer()); }

    R& buffer() { return *this; }
    const R& buffer() const { return *this; }

    std::size_t records() const override { return m_rows.size(); }
    std::size_t fieldCount() const override { return std::tuple_size_v<decltype(R::fields)>; }
    FieldValue field(std::size_t row, std::size_t fieldNo) const override
    {
        if (row < 1 || row > m_rows.size())
            return {};
        return fieldOf(m_rows[row - 1], fieldNo);
    }

    bool setNumber(std::size_t row, std::size_t fieldNo, long value) override
    {
        if (row < 1 || row > m_rows.size())
            return false;
        bool written = false;
        std::size_t i = 0;
        std::apply(
            [&](auto... member) {
                ((++i == fieldNo ? (written = detail::writeNumber(m_rows[row - 1].*member, value)) : false), ...);
            },
            R::fields);
        return written;
    }

    static FieldValue fieldOf(const R& rec, std::size_t fieldNo)
    {
        FieldValue out;
        std::size_t i = 0;
        std::apply([&](auto... member) { ((++i == fieldNo ? (out = detail::readField(rec.*member), 0) : 0), ...); },
            R::fields);
        return out;
    }

    const R& row(std::size_t n) const { return m_rows.at(n - 1); }

    void add()
    {
        m_rows.push_back(buffer());
        m_pointer = m_rows.size();
        setErrorCode(0);
    }
    bool get(std::size_t n)
    {
        if (n < 1 || n > m_rows.size()) {
            setErrorCode(ErrorCodes::RecordNotAvailable);
            return false;
        }
        buffer() = m_rows[n - 1];
        m_pointer = n;
        setErrorCode(0);
        return true;
    }
    template <class F>
    bool getByKey(F R::*key)
    {
        const auto& wanted = buffer().*key;
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].*key == wanted)
                return get(i + 1);
        }
        setErrorCode(ErrorCodes::EntryNotFound);
        return false;
    }
    bool put()
    {
        if (m_pointer < 1 || m_pointer > m_rows.size()) {
            setErrorCode(ErrorCodes::RecordNotAvailable);
            return false;
        }
        m_rows[m_pointer - 1] = buffer();
        setErrorCode(0);
        return true;
    }
    void free()
    {
        m_rows.clear();
        m_pointer = 0;
        setErrorCode(0);
    }

private:
    std::vector<R> m_rows;
};

template <class R>
void ADD(Queue<R>& q)
{
    q.add();
}
template <class R>
bool GET(Queue<R>& q, long n)
{
    return q.get(n < 0 ? 0 : static_cast<std::size_t>(n));
}
// GET by key: the row whose field `key` equals the buffer's (trailing blanks ignored).
template <class R, class F>
bool GET(Queue<R>& q, F R::*key)
{
    return q.getByKey(key);
}
template <class R>
bool PUT(Queue<R>& q)
{
    return q.put();
}
template <class R>
long POINTER(const Queue<R>& q)
{
    return static_cast<long>(q.pointer());
}
template <class R>
long RECORDS(const Queue<R>& q)
{
    return static_cast<long>(q.records());
}
template <class R>
void FREE(Queue<R>& q)
{
    q.free();
}

}
