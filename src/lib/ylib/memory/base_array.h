// The library's array family: one interface, base_array<T>, over storage that either sits
// inside the object (farray<T, N>, never grows) or comes from a memory manager and doubles when
// it fills (varray, in memory/varray.h).
//
// Elements in use are items[0] .. items[count - 1]. Indices are the caller's to keep in range:
// no operation checks them.
//
// | operation                 | answers / does                                                       |
// |---------------------------|----------------------------------------------------------------------|
// | attach(storage, cap, n)   | uses storage from now on; count = min(n, cap); answers storage       |
// | grow(extra)               | room for capacity + extra; false when the form cannot grow           |
// | resize(n)                 | count = n; false (nothing changed) when n > capacity and grow fails  |
// | add_many(elements, n)     | copies n elements to the end, answers the first's index; full: -1    |
// | add(element)              | stores it at the end, answers its index; full: -1                    |
// | remove_ordered(i)         | takes out i, later elements move down one place                      |
// | remove_unordered(i)       | the last element moves into i: true; i is the last or beyond: the    |
// |                           | last is dropped, false                                               |
// | clear()                   | count = 0                                                            |
// | set(i, element)           | stores element at i                                                  |
// | is_growable()             | whether grow can ever succeed                                        |
// | at(i)                     | address of items[i]                                                  |
//
// The virtual operations keep this order; arrays take no lock (their owners lock around them).
#pragma once

#include <cstdint>

template <typename T>
class base_array
{
public:
    virtual T* attach(T* storage, int32_t storage_capacity, int32_t storage_count)
    {
        items = storage;
        capacity = storage_capacity;
        count = storage_count < storage_capacity ? storage_count : storage_capacity;
        return storage;
    }

    virtual bool grow(int32_t extra) = 0;

    virtual bool resize(int32_t n)
    {
        if (n > capacity && !grow(n))
        {
            return false;
        }
        count = n;
        return true;
    }

    virtual int32_t add_many(const T* elements, int32_t n)
    {
        if (count + n > capacity && !grow(count))
        {
            return -1;
        }
        int32_t first = count;
        for (int32_t i = 0; i < n; ++i)
        {
            items[first + i] = elements[i];
        }
        count += n;
        return first;
    }

    virtual int32_t add(const T& element)
    {
        if (count + 1 > capacity && !grow(capacity))
        {
            return -1;
        }
        items[count] = element;
        return count++;
    }

    virtual void remove_ordered(int32_t index)
    {
        --count;
        for (int32_t i = index; i < count; ++i)
        {
            items[i] = items[i + 1];
        }
    }

    virtual bool remove_unordered(int32_t index)
    {
        if (index >= count - 1)
        {
            --count;
            return false;
        }
        items[index] = items[count - 1];
        --count;
        return true;
    }

    virtual void clear() { count = 0; }
    virtual void set(int32_t index, const T& element) { items[index] = element; }
    virtual bool is_growable() const = 0;
    virtual T* at(int32_t index) { return &items[index]; }
    virtual const T* at(int32_t index) const { return &items[index]; }
    virtual ~base_array() = default;

    T* items = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;

protected:
    constexpr base_array() = default;
    base_array(const base_array&) = default;
    base_array& operator=(const base_array&) = default;
};

// N elements inside the object. It never allocates, so a full farray refuses further elements
// and keeps its contents. Its construction is constant: a static farray is usable before any
// static constructor runs.
template <typename T, int32_t N>
class farray : public base_array<T>
{
public:
    constexpr farray()
    {
        this->items = storage_;
        this->capacity = N;
        this->count = 0;
    }
    farray(const farray&) = delete;
    farray& operator=(const farray&) = delete;

    bool grow(int32_t) override { return false; }
    bool is_growable() const override { return false; }

private:
    T storage_[N]{};
};
