while true do
  pcall(function() local t = {} for i = 1, 1e9 do t[i] = {} end end)
  coroutine.resume(coroutine.create(function() while true do end end))
end
