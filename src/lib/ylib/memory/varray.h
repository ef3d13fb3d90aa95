// The growable array: storage from the library's system memory manager, doubling when one more
// element does not fit. Elements are constructed, copied, assigned and destroyed by the rules of
// T (the storage is raw memory; only items[0] .. items[count - 1] are live objects).
//
// | operation           | beyond base_array                                                      |
// |---------------------|------------------------------------------------------------------------|
// | construction        | storage for N elements; when the manager refuses, capacity 0 and no    |
// |                     | storage (the array then grows on its first add)                        |
// | grow(extra)         | new storage for capacity + extra, elements copied over in order and    |
// |                     | the old ones destroyed; false when refused (nothing changes)           |
// | add(element)        | grows by capacity (doubling) when full                                 |
// | add_many(p, n)      | grows by exactly n when needed                                         |
// | resize(n)           | grows by n beyond capacity; new elements are default-constructed,      |
// |                     | dropped ones destroyed                                                 |
// | removals, clear     | the elements that leave are destroyed                                  |
//
// The storage is aligned for T (at least 4).
#pragma once

#include "memory/base_array.h"
#include "memory/y_allocator.h"
#include "memory/ylib_allocators.h"

#include <new>
#include <utility>

template <typename T, int32_t N>
class varray : public base_array<T>
{
public:
    varray()
    {
        this->items = allocate(N);
        this->capacity = this->items != nullptr ? N : 0;
        this->count = 0;
    }
    varray(const varray&) = delete;
    varray& operator=(const varray&) = delete;

    ~varray() override
    {
        destroy_range(0, this->count);
        release(this->items);
    }

    bool grow(int32_t extra) override
    {
        T* storage = allocate(this->capacity + extra);
        if (storage == nullptr)
        {
            return false;
        }
        for (int32_t i = 0; i < this->count; ++i)
        {
            new (&storage[i]) T(this->items[i]);
            this->items[i].~T();
        }
        release(this->items);
        this->capacity += extra;
        this->items = storage;
        return true;
    }

    bool resize(int32_t n) override
    {
        if (n > this->capacity && !grow(n))
        {
            return false;
        }
        if (this->count >= n)
        {
            destroy_range(n, this->count);
        }
        else
        {
            for (int32_t i = this->count; i < n; ++i)
            {
                new (&this->items[i]) T();
            }
        }
        this->count = n;
        return true;
    }

    int32_t add_many(const T* elements, int32_t n) override
    {
        if (this->count + n > this->capacity && !grow(n))
        {
            return -1;
        }
        int32_t first = this->count;
        for (int32_t i = 0; i < n; ++i)
        {
            new (&this->items[first + i]) T(elements[i]);
        }
        this->count += n;
        return first;
    }

    int32_t add(const T& element) override
    {
        if (this->count + 1 > this->capacity)
        {
            // The element may live in the storage that growing replaces.
            T copy(element);
            if (!grow(this->capacity > 0 ? this->capacity : 1))
            {
                return -1;
            }
            new (&this->items[this->count]) T(std::move(copy));
            return this->count++;
        }
        new (&this->items[this->count]) T(element);
        return this->count++;
    }

    void remove_ordered(int32_t index) override
    {
        for (int32_t i = index; i + 1 < this->count; ++i)
        {
            this->items[i] = this->items[i + 1];
        }
        --this->count;
        this->items[this->count].~T();
    }

    bool remove_unordered(int32_t index) override
    {
        if (index >= this->count - 1)
        {
            --this->count;
            this->items[this->count].~T();
            return false;
        }
        this->items[index] = this->items[this->count - 1];
        --this->count;
        this->items[this->count].~T();
        return true;
    }

    void clear() override
    {
        destroy_range(0, this->count);
        this->count = 0;
    }

    void set(int32_t index, const T& element) override { this->items[index] = element; }
    bool is_growable() const override { return true; }

private:
    static constexpr size_t ALIGNMENT = alignof(T) > 4 ? alignof(T) : 4;

    static T* allocate(int32_t elements)
    {
        if (elements <= 0)
        {
            return nullptr;
        }
        void* storage = ylib_get_system_memmgr()->private_alloc(sizeof(T) * static_cast<size_t>(elements),
                                                                ALIGNMENT, nullptr, 0);
        return static_cast<T*>(storage);
    }

    static void release(T* storage)
    {
        y_allocator* manager = ylib_get_system_memmgr();
        if (storage != nullptr && manager->private_can_free())
        {
            manager->private_free(storage, nullptr, 0);
        }
    }

    void destroy_range(int32_t from, int32_t to)
    {
        for (int32_t i = from; i < to; ++i)
        {
            this->items[i].~T();
        }
    }
};
