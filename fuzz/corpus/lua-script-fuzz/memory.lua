local t = {}
for i = 1, 1e9 do t[i] = tostring(i) .. string.rep('x', 100) end
