local s = string.rep('a', 4000)
print = Print
local n = select(2, string.gsub('hello world', '(%w+)', '<%1>'))
for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do n = n + 1 end
string.find(s, string.rep('a.-', 7) .. 'b')
