local s = string.rep('ab', 1000)
local r = s:rep(1000):sub(1, 10):upper()
local f = string.format('%5.2f %s %d', 3.14159, 'x', 42)
local parts = {}
for i = 1, 100 do parts[i] = tostring(i) end
local joined = table.concat(parts, ',')
table.sort(parts, function(a, b) return a > b end)
local ok, err = pcall(string.find, 'a', '%')
local x = ('x'):rep(0) .. ('y'):rep(-1) .. string.rep('', 2147483647)
